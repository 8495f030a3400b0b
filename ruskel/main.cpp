// ruskel: opens a received collaboration package. Usage: ruskel <archive path>
#include "ruskel/Launcher.h"
#include "ruskel/WxBoxes.h"

int main(int argc, char** argv) {
    int wxArgc = argc;
    const vantorel::ruskel::WxBoxes boxes(wxArgc, argv);
    return vantorel::ruskel::runLauncher(argc, argv);
}
