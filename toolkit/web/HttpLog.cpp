#include "toolkit/web/HttpLog.h"

#include <cstdarg>
#include <cstdio>

namespace vantorel::webkit::detail {

void logDebug(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One call per line, so that lines of concurrent requests do not mix.
    fprintf(stderr, "%s\n", line);
}

} // namespace vantorel::webkit::detail
