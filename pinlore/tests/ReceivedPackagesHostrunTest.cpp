// Received packages driven by a hostrun script over geo and pinlore: with
// the inbox preference pointing at the test's folder and a package that the
// markup store wrote waiting there, the inbox indicator beside the open
// sample map is pressed by its tip text, the Inbox dialog lists the package
// with its comment, View imports it into the open map and the package is
// then in History.
#include "pinlore/tests/HostrunSampleMap.h"

#include "markuptools/tests/support/ImportFixtures.h"
#include "plugin/Settings.h"
#include "testsupport/Command.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace received_packages_hostrun_test {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;


TEST(ReceivedPackagesHostrun, APackageInTheInboxIsListedImportedAndMovedToHistory) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        const std::string inbox = session.folder.pathOf("inbox");
        const std::string history = session.folder.pathOf("history");
        std::filesystem::create_directories(inbox);
        using vantorel::plugin::kPreferencesKey;
        problems.check("inbox preference written",
                       vantorel::plugin::writeSetting(kPreferencesKey, String(u"P2PImportInboxDirectory"),
                                                      String(inbox.c_str())) &&
                           vantorel::plugin::writeSetting(kPreferencesKey, String(u"P2PImportHistoryDirectory"),
                                                          String(history.c_str())));
        auto store = markuptools_test::pointStore(markuptools_test::kTwoPointsOnSampleMap);
        store->setDescription(String("Two wells north of the mill"));
        std::string error;
        problems.check("package written: " + error,
                       markuptools_test::writeStore(*store, inbox + "/wells.twz", error));

        // The Inbox dialog lists the package at once and its comment once
        // read: the script waits for the row with the comment. The dialog
        // is the fourth window listed, after the two coordinate displays
        // and the indicator; the click lands on the list's first row and
        // selects it before the command returns.
        const std::string script = session.folder.write("inbox.hostrun",
                                                        "open $SCRIPT_DIR/map.pdf\n"
                                                        "idle 2\n"
                                                        "show windows\n"
                                                        "answer \"Peer-to-Peer Collaboration Inbox\" in \"\"\n"
                                                        "wait-window Inbox 10000\n"
                                                        "wait-for windows 10000 "
                                                        "\"wells.twz | Two wells north of the mill\"\n"
                                                        "show windows\n"
                                                        "window-click 4 60 80\n"
                                                        "answer View in Inbox\n"
                                                        "answer OK in Features\n"
                                                        "show docs\n"
                                                        "answer Cancel in Inbox\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        const auto shows = [&run](const std::string& text) { return run.output.find(text) != std::string::npos; };
        problems.check("the indicator's picture button by its tip\n" + run.output,
                       shows("button \"\" tip \"Peer-to-Peer Collaboration Inbox\""));
        problems.check("the package with its comment in the Inbox dialog\n" + run.output,
                       shows("window \"Inbox\"") && shows("item \"wells.twz | Two wells north of the mill\""));
        problems.check("one annotation per point\n" + run.output, shows("2 annotations on the page"));
        problems.check("the package moved to History",
                       std::filesystem::exists(history + "/wells.twz") && !std::filesystem::exists(inbox + "/wells.twz"));
    });
}

} // namespace received_packages_hostrun_test
