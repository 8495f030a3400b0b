// Stamps a script file for the install folder: writes the check code of
// <name> followed by the script text, then the text itself.
// Usage: stamp_script <name> <source> <output>
#include "pdfgeo/ScriptCheckCode.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: stamp_script <name> <source> <output>\n";
        return 2;
    }
    std::ifstream source(argv[2], std::ios::binary);
    if (!source) {
        std::cerr << "stamp_script: cannot read " << argv[2] << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
    output << vantorel::acrokit::scriptCheckCode(argv[1] + text) << text;
    output.close();
    if (!output) {
        std::cerr << "stamp_script: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
