#pragma once
// The debug lines of the HTTP client and the downloader pass through this
// one function, so that they can move to the root logger in one place.

namespace vantorel::webkit::detail {

// Hands one debug line (printf-style) to the root logger.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vantorel::webkit::detail
