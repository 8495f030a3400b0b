#pragma once
// A locale whose decimal separator is a comma, compiled at test time with
// localedef, for proving that number texts ignore the thread's locale.
// While an instance lives it is the calling thread's locale.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <string>
#include <unistd.h>

class CommaLocale {
public:
    CommaLocale() {
        using vantorel::testing::shellQuoted;
        const std::string source = folder_.write("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                                              "grouping 3;3\nEND LC_NUMERIC\n");
        const std::string compiled = folder_.pathOf("comma");
        // localedef warns about the missing categories and may exit with a
        // warning status; what counts is whether it wrote the category.
        vantorel::testing::runCommand("localedef -c -i " + shellQuoted(source) + " -f ANSI_X3.4-1968 " +
                                      shellQuoted(compiled) + " >/dev/null 2>&1");
        if (access((compiled + "/LC_NUMERIC").c_str(), R_OK) != 0)
            return;
        setenv("LOCPATH", folder_.path().c_str(), 1);
        locale_ = newlocale(LC_NUMERIC_MASK, "comma", nullptr);
        unsetenv("LOCPATH");
        if (locale_)
            previous_ = uselocale(locale_);
    }
    ~CommaLocale() {
        if (locale_) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return locale_ != nullptr; }

private:
    const vantorel::testing::TempFolder folder_{"comma-locale"};
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};
