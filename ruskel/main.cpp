// ruskel: opens a received collaboration package. Usage: ruskel <archive path>
#include "ruskel/Launcher.h"
#include "ruskel/WxBoxes.h"

int main(int argc, char** argv) {
    // wx sees the program name only: the package path is the launcher's.
    int wxArgc = argc > 0 ? 1 : 0;
    const vantorel::ruskel::WxBoxes boxes(wxArgc, argv);
    return vantorel::ruskel::runLauncher(argc, argv);
}
