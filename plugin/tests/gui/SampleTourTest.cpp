// The sample tour that ./run.sh shows a person, run by the host's program on
// the geo module and the pinlore stand-in as ./run.sh stages them: every
// `expect` of the tour must hold.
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

TEST(SampleTour, EveryExpectationOfTheTourHolds) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        // The stand-in in a folder of its own, as the stage holds it (the
        // host loads the folders in name order).
        session.folder.write("plug-ins/pinlore/.keep", "");
        problems.check("stand-in linked", symlink(VANTOREL_TEST_PINLORE_MODULE,
                                                  session.folder.pathOf("plug-ins/pinlore/pinlore.api").c_str()) == 0);
        // The tour starts from the default preferences, as ./run.sh gives it.
        setenv("XDG_CONFIG_HOME", session.folder.pathOf("config").c_str(), 1);
        const std::string tour = std::string(VANTOREL_TEST_PREFIX_DIR) + "/share/vantorel/samples/tour.hostrun";
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            "env -u LC_ALL -u LC_MESSAGES LANG=C " + shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
            shellQuoted(session.pluginsFolder) + " " + shellQuoted(tour) + " 2>&1");
        problems.equal("exit status:\n" + run.output, run.status, 0);
        problems.check("the tour ended:\n" + run.output, run.output.find("Tour done") != std::string::npos);
    });
}

} // namespace
