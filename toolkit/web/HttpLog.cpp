#include "toolkit/web/HttpLog.h"

#include "toolkit/logging/Logger.h"

#include <cstdarg>
#include <cstdio>

namespace vantorel::webkit::detail {

using toolkit::Logger;
using toolkit::String;

void logDebug(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Logger::root()->debug(String(line), "vantorel::webkit::HttpClient", 0);
}

} // namespace vantorel::webkit::detail
