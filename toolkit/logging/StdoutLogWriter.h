#pragma once
// A log writer to standard output. Each line is written as UTF-8 bytes
// followed by a newline, so a formatted line (which ends with one already)
// is followed by an empty line.

#include "toolkit/logging/LogWriter.h"

namespace vantorel::toolkit {

class StdoutLogWriter : public ILogWriter {
public:
    StdoutLogWriter(const String& filter, ILogFormatter* formatter, int32_t level);
    // Flushes standard output.
    ~StdoutLogWriter() override;

    bool isOpen() const override { return true; }
    // Always true.
    bool write(const String& line) override;
};

} // namespace vantorel::toolkit
