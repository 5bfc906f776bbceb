#pragma once
// Environment settings for tests that configure a library before it starts.
// Each system has its own file (tests/support/system/).

namespace qm::test {

// Sets the variable name to value for this process, unless it is set already,
// so that a value given by the test's runner wins. Seen by getenv from then on.
void setEnvironmentDefault(const char* name, const char* value);

}  // namespace qm::test
