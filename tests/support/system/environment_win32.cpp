#include "tests/support/environment.h"

#include <cstdlib>

namespace qm::test {

// _putenv_s updates the C runtime's copy, which getenv reads, where SetEnvironmentVariable would not.
void setEnvironmentDefault(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) _putenv_s(name, value);
}

}  // namespace qm::test
