#pragma once
// The log writer of a conversion run: while registered with the log
// manager it keeps every entry of info level or more severe, of any logger,
// as one line, so that the run can show what its converter reported.
//
// Threads: the log manager calls write on whatever thread logs, so lines
// of other threads may arrive while the run reads or empties its own; one
// mutex guards the lines.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/logging/LogWriter.h"

#include <mutex>

namespace vantorel::twx {

class TwxLogWriter : public toolkit::ILogWriter {
public:
    // Every logger (filter ""), no formatter, level 4 (info).
    TwxLogWriter();
    ~TwxLogWriter() override;

    bool isOpen() const override { return true; }
    // Appends the line; true.
    bool write(const toolkit::String& line) override;

    // A copy of the lines gathered so far.
    toolkit::StringVec lines() const;
    uint32_t lineCount() const;
    void clearLines();

private:
    mutable std::mutex linesMutex_;
    toolkit::StringVec lines_;
};

} // namespace vantorel::twx
