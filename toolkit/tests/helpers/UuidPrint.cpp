// Prints count new identifiers (argument 1), one a line, in the 32-digit
// form. It waits until its standard input closes before generating, so a
// test can start several copies and release them at the same moment.

#include "toolkit/Uuid.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    for (long i = 0; i < count; ++i)
        std::printf("%s\n", vantorel::toolkit::Uuid().text(1).c_str());
    return 0;
}
