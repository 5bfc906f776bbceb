// Test environment on Windows: the C runtime's _putenv_s. Lacks an update of
// the process's own environment block, which only child processes would read.

#include "tests/support/environment.h"

#include <cstdlib>

namespace qm::test {

// _putenv_s updates the C runtime's copy, which getenv reads, where SetEnvironmentVariable would not.
void setEnvironmentDefault(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) _putenv_s(name, value);
}

}  // namespace qm::test
