#pragma once
// printf-style formatting into Strings, the current directory and the
// system's message texts. Formats are UTF-8; "%s" takes UTF-8 text. Numbers
// are formatted the same whatever the process locale. The whole expansion is
// produced however long it is.

#include "toolkit/String.h"

#include <cstdarg>

namespace vantorel::toolkit {

// Append the whole expansion to out and return the bytes appended, or -1
// (out unchanged) when the format cannot be expanded.
int appendFormatted(String& out, const char* format, va_list args);
// Wide format for wide-text arguments ("%ls").
int appendFormattedWide(String& out, const wchar_t* format, va_list args);

// Stores the expansion in out and returns its length in bytes (0, out
// emptied, when the format cannot be expanded).
int printfToString(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vprintfToString(String& out, const char* format, va_list args);
// Wide format for wide-text arguments ("%ls"); the result is UTF-8.
int wprintfToString(String& out, const wchar_t* format, ...);
int vwprintfToString(String& out, const wchar_t* format, va_list args);
// Formats whose conversions name their argument ("%2$s %1$s"), as
// translated texts use.
int printfPositional(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The process's current directory with a trailing "/" (empty when it cannot
// be determined, e.g. after it was removed).
String currentDirectory();
// The system's message text for an errno code; the decimal code when the
// system has no text for it. Modules carry no message tables here, so
// moduleName is accepted for callers' sake and not searched.
String systemErrorText(int code, const char* moduleName = nullptr);

} // namespace vantorel::toolkit
