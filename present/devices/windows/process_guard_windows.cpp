// The process guard on Windows: the search path of DLLs loaded at run time and
// the emergency exit. Lacks: a handler for a lost display, since Windows has no
// connection to the display that could be lost, and anything for SIGPIPE,
// since Windows raises no signal for a write to a closed pipe.

#include "present/devices/process_guard.h"

#include <windows.h>

#include <string>

namespace qm {

void guardProcess() {
    // Only DLLs from the program's own folder (OpenAL32.dll) and the system's
    // folders load: a DLL of the same name in the current folder, which a
    // player may have started the game from, or a folder on PATH, is never
    // picked up by the libraries that load DLLs by name at run time (OpenAL
    // Soft's backends, the OpenGL driver). The DLLs the program imports are
    // loaded before main by the system's own rules, which already prefer the
    // program's folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

[[noreturn]] void endOnWindowFailure(const char* what) {
    // A GUI program usually has no standard error; when it has one (started
    // from a console with its output redirected) the line goes there.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = std::string("quellmarch: ") + what + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    // Not exit() or ExitProcess: both run the DLLs' detach code (OpenAL
    // Soft's teardown) while the game's thread may still be inside it.
    TerminateProcess(GetCurrentProcess(), windowFailedStatus);
    for (;;) Sleep(INFINITE);  // TerminateProcess of the own process does not return
}

}  // namespace qm
