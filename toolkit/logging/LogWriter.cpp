#include "toolkit/logging/LogWriter.h"

#include "toolkit/codecs/Codec.h"
#include "toolkit/logging/LogFormatter.h"

#include <cstring>

namespace vantorel::toolkit {

ILogWriter::ILogWriter(const String& filter, ILogFormatter* formatter, int32_t level)
    : encoding_(kCodecUtf8), filter_(filter), level_(level), formatter_(formatter) {}

ILogWriter::~ILogWriter() { delete formatter_; }

String ILogWriter::filter() const {
    std::lock_guard<std::mutex> lock(filterMutex_);
    return filter_;
}

void ILogWriter::setFilter(const String& filter) {
    std::lock_guard<std::mutex> lock(filterMutex_);
    if (filter == filter_)
        return;
    filterCache_.clear();
    filter_ = filter;
}

bool ILogWriter::passesFilter(const String& loggerName) {
    std::lock_guard<std::mutex> lock(filterMutex_);
    if (const bool* known = filterCache_.find(loggerName))
        return *known;
    const bool passes = matchesFilter(filter_, loggerName);
    filterCache_.put(loggerName, new bool(passes));
    return passes;
}

bool ILogWriter::matchesFilter(const String& filter, const String& loggerName) {
    if (filter.isEmpty())
        return true;
    const char* pattern = filter.c_str();
    const char* star = std::strchr(pattern, '*');
    if (!star)
        return filter == loggerName;
    const size_t prefixLength = size_t(star - pattern);
    const char* suffix = star + 1;
    const size_t suffixLength = std::strlen(suffix);
    const char* name = loggerName.c_str();
    const size_t nameLength = std::strlen(name);
    // Prefix and suffix are tested on their own, so they may share bytes of
    // the name: "ab*b" passes "ab".
    if (nameLength < prefixLength || nameLength < suffixLength)
        return false;
    return std::strncmp(name, pattern, prefixLength) == 0 &&
           std::memcmp(name + nameLength - suffixLength, suffix, suffixLength) == 0;
}

} // namespace vantorel::toolkit
