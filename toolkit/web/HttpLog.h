#pragma once
// The debug lines of the HTTP client and the downloader pass through this
// one function, so that they can move to the root logger in one place.

namespace vantorel::webkit::detail {

// Writes one debug line (printf-style, a newline added) to stderr.
// TODO(logging): hand the line to the root logger at debug level once the
// logging library is part of the toolkit, and drop the stderr write.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vantorel::webkit::detail
