#include "toolkit/Exception.h"
#include "toolkit/Translate.h"

#include <cstdlib>
#include <cstring>

namespace vantorel::common {

namespace {

char* copyText(const char* text) noexcept { return text ? strdup(text) : nullptr; }

} // namespace

// Each text is translated once; the static initialiser below does it when the
// library loads, so that a later change of language does not change texts
// mid-run.
const char* defaultExceptionText() {
    static const char* const text = toolkit::translate("There was a Vantorel Library Exception.");
    return text;
}

const char* divideByZeroText() {
    static const char* const text = toolkit::translate("There was a divide by zero error.");
    return text;
}

namespace {
const bool kTextsLookedUp = (defaultExceptionText(), divideByZeroText(), true);
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return defaultExceptionText(); }

AdHocException::AdHocException(const char* message) noexcept : message_(copyText(message)) {}

AdHocException::AdHocException(const AdHocException& other) noexcept
    : Exception(other), message_(copyText(other.message_)) {}

AdHocException& AdHocException::operator=(const AdHocException& other) noexcept {
    if (this != &other) {
        char* copy = copyText(other.message_);
        free(message_);
        message_ = copy;
    }
    return *this;
}

AdHocException::~AdHocException() { free(message_); }

const char* AdHocException::what() const noexcept { return message_ ? message_ : Exception::what(); }

} // namespace vantorel::common
