// Test environment on POSIX: setenv without overwriting. Lacks nothing the
// tests ask for.

#include "tests/support/environment.h"

#include <cstdlib>

namespace qm::test {

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

}  // namespace qm::test
