#include "toolkit/FormattedText.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <memory>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// Formatting runs in a fixed locale: "C" number formats, and UTF-8 as the
// multibyte encoding for conversions between narrow and wide text ("%ls" in a
// narrow format, "%s" in a wide one).
locale_t formattingLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return locale;
}

class FormattingLocaleScope {
public:
    FormattingLocaleScope() : previous_(uselocale(formattingLocale())) {}
    ~FormattingLocaleScope() { uselocale(previous_); }
    FormattingLocaleScope(const FormattingLocaleScope&) = delete;
    FormattingLocaleScope& operator=(const FormattingLocaleScope&) = delete;

private:
    locale_t previous_;
};

// The wide formatter reports a result too long for its buffer and an
// encoding error alike; growth stops at this many units.
constexpr size_t kMaxWideUnits = size_t(1) << 26;

int storeResult(String& out, String& result, int n) {
    if (n < 0) {
        out.clear();
        return 0;
    }
    out = result;
    return int(out.byteLength() - 1);
}

} // namespace

int appendFormatted(String& out, const char* format, va_list args) {
    if (!format)
        return -1;
    FormattingLocaleScope scope;
    // A first pass into a stack buffer measures; most texts fit at once.
    char small[512];
    va_list measuring;
    va_copy(measuring, args);
    const int n = std::vsnprintf(small, sizeof small, format, measuring);
    va_end(measuring);
    if (n < 0)
        return -1;
    if (size_t(n) < sizeof small) {
        out.append(small, unsigned(n));
        return n;
    }
    std::unique_ptr<char[]> big(new char[size_t(n) + 1]);
    va_list writing;
    va_copy(writing, args);
    const int written = std::vsnprintf(big.get(), size_t(n) + 1, format, writing);
    va_end(writing);
    if (written != n)
        return -1;
    out.append(big.get(), unsigned(n));
    return n;
}

int appendFormattedWide(String& out, const wchar_t* format, va_list args) {
    if (!format)
        return -1;
    FormattingLocaleScope scope;
    // The wide formatter does not measure: grow until the result fits.
    for (size_t units = 1024; units <= kMaxWideUnits; units *= 2) {
        std::unique_ptr<wchar_t[]> buffer(new wchar_t[units]);
        va_list attempt;
        va_copy(attempt, args);
        errno = 0;
        const int n = std::vswprintf(buffer.get(), units, format, attempt);
        va_end(attempt);
        if (n >= 0) {
            String converted;
            converted.appendWide(buffer.get(), unsigned(n));
            out += converted;
            return int(converted.byteLength() - 1);
        }
        if (errno == EILSEQ || errno == EINVAL)
            return -1;
    }
    return -1;
}

int printfToString(String& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintfToString(out, format, args);
    va_end(args);
    return n;
}

int vprintfToString(String& out, const char* format, va_list args) {
    String result;
    return storeResult(out, result, appendFormatted(result, format, args));
}

int wprintfToString(String& out, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vwprintfToString(out, format, args);
    va_end(args);
    return n;
}

int vwprintfToString(String& out, const wchar_t* format, va_list args) {
    String result;
    return storeResult(out, result, appendFormattedWide(result, format, args));
}

// The narrow formatter takes positional references ("%2$s") itself.
int printfPositional(String& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintfToString(out, format, args);
    va_end(args);
    return n;
}

String currentDirectory() {
    std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    if (!path)
        return String();
    String result(path.get());
    if (!result.endsWith("/"))
        result += '/';
    return result;
}

String systemErrorText(int code, const char* /*moduleName*/) {
    // Codes the system has no text for would come back as "Unknown error N".
    if (!strerrordesc_np(code))
        return String::format("%d", code);
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    String result;
    // The text is in the process locale's encoding: keep only valid UTF-8.
    result.assign(text, unsigned(std::strlen(text)));
    return result;
}

} // namespace vantorel::toolkit
