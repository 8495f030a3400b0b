#include "toolkit/logging/LogFormatter.h"

#include "toolkit/FormattedText.h"
#include "toolkit/codecs/Codec.h"

#include <ctime>
#include <limits>

namespace vantorel::toolkit {

namespace {

const char* severityMarker(int32_t kind) {
    switch (kind) {
    case kLogCritical: return "[#]: ";
    case kLogError: return "[X]: ";
    case kLogWarning: return "[!]: ";
    case kLogInfo: return "[i]: ";
    case kLogBeginBlock: return "[B]: ";
    case kLogEndBlock: return "[E]: ";
    default: return "";
    }
}

String formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
String formatted(const char* format, ...) {
    String out;
    va_list args;
    va_start(args, format);
    vprintfToString(out, format, args);
    va_end(args);
    return out;
}

} // namespace

LogFormatter::LogFormatter() : encoding_(kCodecUtf8) {}

uint16_t LogFormatter::depth() const {
    std::lock_guard<std::mutex> lock(depthMutex_);
    return depth_;
}

String LogFormatter::format(const LogEntry& entry) {
    uint16_t depth = 0;
    {
        std::lock_guard<std::mutex> lock(depthMutex_);
        if (entry.kind == kLogBeginBlock && depth_ < std::numeric_limits<uint16_t>::max())
            ++depth_;
        depth = depth_;
        if (entry.kind == kLogEndBlock && depth_ > 0)
            --depth_;
    }

    String line;
    line.appendFill(unsigned(depth) * indentWidth_, ' ');
    if (showSeverity_)
        appendSeverity(line, entry.kind);
    if (showProcessId_)
        line += formatted("(%d) ", entry.processId);
    appendTimeStamp(line);
    appendSource(line, entry);
    line += entry.message;
    if (!line.endsWith("\n"))
        line += '\n';
    return line;
}

void LogFormatter::appendSeverity(String& line, int32_t kind) const {
    if (kind == kLogCritical || kind == kLogError)
        line += "-->";
    line += severityMarker(kind);
}

void LogFormatter::appendTimeStamp(String& line) const {
    if (!showDate_ && !showTime_)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const int month = local.tm_mon + 1;
    const int year = local.tm_year + 1900;
    const int millisecond = int(now.tv_nsec / 1000000);
    if (showDate_ && showTime_)
        line += formatted("[ %02d/%02d/%02d %02d:%02d:%02d.%03d ] ", month, local.tm_mday, year, local.tm_hour,
                          local.tm_min, local.tm_sec, millisecond);
    else if (showDate_)
        line += formatted("[ %02d/%02d/%02d ] ", month, local.tm_mday, year);
    else
        line += formatted("[ %02d:%02d:%02d.%03d ] ", local.tm_hour, local.tm_min, local.tm_sec, millisecond);
}

void LogFormatter::appendSource(String& line, const LogEntry& entry) const {
    if (showSource_ && showFunction_) {
        if (!entry.loggerName.isEmpty() || !entry.function.isEmpty())
            line += formatted("[ %s:%d(%s) ]", entry.loggerName.c_str(), entry.line, entry.function.c_str());
    } else if (showSource_) {
        if (!entry.loggerName.isEmpty())
            line += formatted("[ %s:%d ]", entry.loggerName.c_str(), entry.line);
    } else if (showFunction_) {
        if (!entry.function.isEmpty())
            line += formatted("[ %s ]", entry.function.c_str());
    }
}

} // namespace vantorel::toolkit
