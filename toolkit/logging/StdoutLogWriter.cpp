#include "toolkit/logging/StdoutLogWriter.h"

#include <cstdio>

namespace vantorel::toolkit {

StdoutLogWriter::StdoutLogWriter(const String& filter, ILogFormatter* formatter, int32_t level)
    : ILogWriter(filter, formatter, level) {}

StdoutLogWriter::~StdoutLogWriter() { fflush(stdout); }

bool StdoutLogWriter::write(const String& line) {
    // Narrow output only: one wide write would fix the stream's orientation
    // and later narrow output to standard output would be lost. Holding the
    // stream's lock keeps the line and its newline together among other
    // threads' output.
    flockfile(stdout);
    fwrite(line.c_str(), 1, line.byteLength() - 1, stdout);
    fputc('\n', stdout);
    funlockfile(stdout);
    return true;
}

} // namespace vantorel::toolkit
