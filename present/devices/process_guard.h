#pragma once
// What the whole process needs from the system before anything else runs, and
// its one emergency exit. One file per system, chosen by the build
// (process_guard_linux.cpp, process_guard_windows.cpp).

namespace qm {

// Exit status when the window side cannot go on: the display's connection
// lost, or the window's wait failing. 1, as Xlib's own handler has it.
inline constexpr int windowFailedStatus = 1;

// main(), first thing, before any library is started or any thread made:
// sets up what the process keeps for its whole run. A lost connection to the
// display ends the program through endOnWindowFailure rather than the system
// library's own exit(), writes to a display or pipe that has gone away fail
// instead of raising a signal, and libraries that load modules by name at run
// time find them only in the program's folder and the system's.
void guardProcess();

// Any thread: writes "quellmarch: <what>" as one line on standard error and
// ends the process with windowFailedStatus at once. No destructor runs and no
// thread is joined: the other threads may be inside the sound library, and
// closing the process's descriptors stops its sound.
[[noreturn]] void endOnWindowFailure(const char* what);

}  // namespace qm
