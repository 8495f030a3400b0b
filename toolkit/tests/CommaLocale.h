#pragma once
// A locale whose decimal separator is a comma, compiled at test time with
// localedef, for proving that number texts ignore the thread's locale.
// While an instance lives it is the calling thread's locale.

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <string>
#include <unistd.h>

class CommaLocale {
public:
    CommaLocale() {
        char folder[] = "/tmp/comma-locale-XXXXXX";
        if (!mkdtemp(folder))
            return;
        folder_ = folder;
        const std::string source = folder_ + "/comma.src";
        const std::string command = "printf 'LC_NUMERIC\\ndecimal_point \",\"\\nthousands_sep \".\"\\n"
                                    "grouping 3;3\\nEND LC_NUMERIC\\n' > " + source +
                                    " && localedef -c -i " + source + " -f ANSI_X3.4-1968 " + folder_ +
                                    "/comma >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && access((folder_ + "/comma/LC_NUMERIC").c_str(), R_OK) != 0)
            return;
        setenv("LOCPATH", folder_.c_str(), 1);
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
        if (!folder_.empty())
            std::system(("rm -rf " + folder_).c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return locale_ != nullptr; }

private:
    std::string folder_;
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};
