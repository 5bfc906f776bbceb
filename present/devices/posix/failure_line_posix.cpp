// The emergency exit's line through write(), for Linux and the browser; see
// failure_line_posix.h. Lacks nothing.

#include "present/devices/posix/failure_line_posix.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace qm {

void writeFailureLine(const char* what) {
    char line[256] = "quellmarch: ";
    std::size_t length = std::strlen(line);
    for (const char* c = what; *c != '\0' && length < sizeof line - 1; ++c) line[length++] = *c;
    line[length++] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
}

}  // namespace qm
