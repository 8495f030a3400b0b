#include "toolkit/logging/LogEntry.h"

#include <unistd.h>

namespace vantorel::toolkit {

LogEntry::LogEntry(int32_t kind, const String& message, const String& loggerName, const String& function,
                   int32_t line)
    : message(message), loggerName(loggerName), function(function), line(line), kind(kind),
      processId(int32_t(getpid())) {}

} // namespace vantorel::toolkit
