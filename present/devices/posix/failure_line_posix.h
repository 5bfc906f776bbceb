#pragma once
// The emergency exit's one line on standard error, shared by the systems that
// have write() (Linux and the browser).

namespace qm {

// Any thread, even inside a library's error handler: writes
// "quellmarch: <what>" as one line on standard error, cut to 255 bytes, with
// write() alone (no allocation, no lock, no stdio).
void writeFailureLine(const char* what);

}  // namespace qm
