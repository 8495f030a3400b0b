/*
 * Gathers log lines in memory for a run; each access to the list takes the same mutex, so a thread
 * that logs cannot disturb one that reads or empties it.
 */
#include "twx/TwxLogWriter.h"

#include "toolkit/logging/LogEntry.h"

namespace vantorel::twx {

TwxLogWriter::TwxLogWriter() : ILogWriter(toolkit::String(), nullptr, toolkit::kLogInfo) {}

TwxLogWriter::~TwxLogWriter() = default;

bool TwxLogWriter::write(const toolkit::String& line) {
    const std::lock_guard<std::mutex> held(linesMutex_);
    lines_.add(line);
    return true;
}

toolkit::StringVec TwxLogWriter::lines() const {
    const std::lock_guard<std::mutex> held(linesMutex_);
    // The copy is complete before the guard unlocks, so the caller can walk it while other threads
    // go on logging.
    return lines_;
}

uint32_t TwxLogWriter::lineCount() const {
    const std::lock_guard<std::mutex> held(linesMutex_);
    return lines_.count();
}

void TwxLogWriter::clearLines() {
    const std::lock_guard<std::mutex> held(linesMutex_);
    lines_.clear();
}

} // namespace vantorel::twx
