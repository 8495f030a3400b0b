#pragma once
// A locale whose decimal separator is a comma, compiled at test time with
// localedef, for proving that number texts ignore the thread's locale.
// While an instance lives it is the calling thread's locale.

#include "testsupport/TempFolder.h"

#include <locale.h>

namespace vantorel::testing {

class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when the locale could not be compiled (localedef missing).
    bool active() const { return locale_ != nullptr; }

private:
    const TempFolder folder_{"comma-locale"};
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};

} // namespace vantorel::testing
