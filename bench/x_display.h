#pragma once
// Whether an X display can be opened, asked apart from the rest of the program
// because Xlib's names and macros (Bool, None, Status) collide with ours.

namespace qm::bench {

// True when DISPLAY is set and Xlib can open it.
bool xDisplayReachable();

}  // namespace qm::bench
