#pragma once
// The base of every log writer: which entries it takes (a level and a
// logger-name filter), how it formats them (an owned formatter, or none for
// the bare message) and where the line goes (write, in the subclass).

#include "toolkit/String.h"
#include "toolkit/TypedMap.h"
#include "toolkit/logging/LogEntry.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vantorel::toolkit {

class ILogFormatter;

class ILogWriter {
public:
    // The filter is a logger-name pattern: the empty text or "*" passes every
    // name; a pattern with a '*' passes the names that start with the text
    // before its first '*' and end with the text after it; any other pattern
    // passes only that exact name. The writer owns the formatter (may be
    // null).
    ILogWriter(const String& filter, ILogFormatter* formatter, int32_t level);
    virtual ~ILogWriter();
    ILogWriter(const ILogWriter&) = delete;
    ILogWriter& operator=(const ILogWriter&) = delete;

    virtual bool isOpen() const = 0;
    // Writes one formatted line; false when it could not be written.
    virtual bool write(const String& line) = 0;

    // Entries of a kind above the level are not offered.
    int32_t level() const { return level_.load(std::memory_order_relaxed); }
    void setLevel(int32_t level) { level_.store(level, std::memory_order_relaxed); }
    String filter() const;
    // A different pattern forgets the decisions taken for the old one.
    void setFilter(const String& filter);
    // Whether the filter passes the logger name; decided once per name.
    bool passesFilter(const String& loggerName);
    ILogFormatter* formatter() const { return formatter_; }
    // The codec id of the output (always UTF-8).
    int32_t encoding() const { return encoding_; }

    // The filter rule itself, without the cache.
    static bool matchesFilter(const String& filter, const String& loggerName);

private:
    int32_t encoding_;
    mutable std::mutex filterMutex_;
    TypedMap<String, bool> filterCache_{1.0, true};
    String filter_;
    std::atomic<int32_t> level_;
    ILogFormatter* formatter_;
};

} // namespace vantorel::toolkit
