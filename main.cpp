// Quellmarch on the desktop: the one run of the game (present/platform.h) on
// the system's clock, OpenAL Soft and a FreeGLUT window.

#include "present/devices/desktop/desktop_platform.h"
#include "present/devices/process_guard.h"

int main(int, char** argv) {
    qm::guardProcess();
    qm::DesktopPlatform platform(argv[0]);
    return qm::playOn(platform);
}
