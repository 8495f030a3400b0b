// The host's program started on the geo module as a person starts it, on a
// (virtual) display: what the process's locale makes of the language, and
// what the start prints besides the transcript.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;

// A language the plug-in does not support is still named in its warning;
// the C locale and no locale at all name none and start in English.
TEST(HostrunStart, TheCLocaleStartsWithoutALanguageBoxOrAGtkWarning) {
    struct Case {
        const char* environment;
        const char* options;
        const char* warned;  // the language the box names; null: no box
    };
    const Case cases[] = {
        {"env -u LC_ALL -u LC_MESSAGES LANG=C", "", nullptr},
        {"env -u LC_ALL -u LC_MESSAGES -u LANG", "", nullptr},
        {"env -u LC_ALL -u LC_MESSAGES LANG=C", "--language xx-XX", "xx-XX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.options);
        inChild([&c](Problems& problems) {
            World world;
            world.localeWarning = true;
            const Session session(world, problems);
            session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
            const std::string script = session.folder.write("start.hostrun", "show windows\n");
            const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
                std::string(c.environment) + " " + shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                shellQuoted(session.pluginsFolder) + " " + c.options + " " + shellQuoted(script) + " 2>&1");
            const std::string& out = run.output;
            problems.check("no Gtk warning:\n" + out, out.find("Gtk-WARNING") == std::string::npos);
            problems.check("the plug-ins loaded:\n" + out, out.find("plug-ins loaded:") != std::string::npos);
            if (!c.warned) {
                problems.equal("exit status", run.status, 0);
                problems.check("no box:\n" + out, out.find(" modal\n") == std::string::npos &&
                                                      out.find("This language") == std::string::npos);
                return;
            }
            // The box is left open: the run closes it and fails.
            problems.equal("exit status", run.status, 1);
            problems.check("the box names the language:\n" + out,
                           out.find("This language (" + std::string(c.warned) + ") is not supported") !=
                               std::string::npos);
        });
    }
}

} // namespace
