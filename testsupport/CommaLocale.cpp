#include "testsupport/CommaLocale.h"

#include "testsupport/Command.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vantorel::testing {

CommaLocale::CommaLocale() {
    const std::string source = folder_.write("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                                          "grouping 3;3\nEND LC_NUMERIC\n");
    const std::string compiled = folder_.pathOf("comma");
    // localedef warns about the missing categories and may exit with a
    // warning status; what counts is whether it wrote the category.
    runCommand("localedef -c -i " + shellQuoted(source) + " -f ANSI_X3.4-1968 " + shellQuoted(compiled) +
               " >/dev/null 2>&1");
    if (access((compiled + "/LC_NUMERIC").c_str(), R_OK) != 0)
        return;
    setenv("LOCPATH", folder_.path().c_str(), 1);
    locale_ = newlocale(LC_NUMERIC_MASK, "comma", nullptr);
    unsetenv("LOCPATH");
    if (locale_)
        previous_ = uselocale(locale_);
}

CommaLocale::~CommaLocale() {
    if (locale_) {
        uselocale(previous_);
        freelocale(locale_);
    }
}

} // namespace vantorel::testing
