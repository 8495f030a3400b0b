// Importing thousands of markups in hostrun over geo and pinlore, on a copy
// of the sample map with its windows on the virtual display. A KML file of
// point placemarks spread over the map (ogr2ogr wrote it) goes through
// "Import as Pinlores": the time it takes grows in proportion to the
// markups, as the viewer's own transcript measures it (its processor time
// before and after). A person who views a received package of thousands of
// markups and presses Cancel in the progress window keeps the markups
// written by then, each whole: the saved map's annotations and the markups
// the save files into the collaboration store are the same ones, fewer than
// the package holds.
#include "pinlore/tests/HostrunSampleMap.h"

#include "markuptools/tests/support/ImportFixtures.h"
#include "plugin/Settings.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PdfAnnotations.h"
#include "testsupport/PersonAtViewer.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;
using child_scenario::Problems;
using geo_module_test::Session;

// count points on a grid over the part of the map between the two places
// of kTwoPointsOnSampleMap (inside its neatline).
std::vector<vt::LonLat> gridOnSampleMap(int count) {
    const int side = int(std::ceil(std::sqrt(double(count))));
    const vt::LonLat a = vt::kTwoPointsOnSampleMap[1];
    const vt::LonLat b = vt::kTwoPointsOnSampleMap[0];
    std::vector<vt::LonLat> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(a.first + (b.first - a.first) * (i % side) / (side - 1),
                            a.second + (b.second - a.second) * (i / side) / (side - 1));
    return points;
}

// A KML file of that many placemarks in the session's folder; its path.
std::string writeKml(const Session& session, int count, Problems& problems) {
    const std::string path = session.folder.pathOf("points" + std::to_string(count) + ".kml");
    const vt::CommandResult made = vt::writeOgrPoints(path, vt::kOgrKml, gridOnSampleMap(count));
    problems.check("ogr2ogr wrote " + path + "\n" + made.output, made.ok());
    return path;
}

// The processor times the transcript's `show memory` lines give, in ms.
std::vector<double> processorTimes(const std::string& transcript) {
    static const std::regex line("processor time ([0-9]+) ms");
    std::vector<double> times;
    for (auto match = std::sregex_iterator(transcript.begin(), transcript.end(), line);
         match != std::sregex_iterator(); ++match)
        times.push_back(std::stod((*match)[1].str()));
    return times;
}

// The processor time hostrun spent importing the file onto a fresh copy of
// the map, from the menu item to the views painted; -1 when the import did
// not end with every placemark on the page.
double importTime(const Session& session, const std::string& kml, int count, Problems& problems) {
    hr::copySampleMap(session, problems);
    const std::string script = session.folder.write("import.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                      "show memory\n"
                                                                      "choose " + kml + "\n"
                                                                      "menu PXRW:KrlqImportData\n"
                                                                      "answer OK in Features\n"
                                                                      "settle\n"
                                                                      "show memory docs\n");
    const vt::CommandResult run = hr::runHostScript(session, script);
    const std::vector<double> times = processorTimes(run.output);
    const bool imported = run.status == 0 && times.size() == 2 &&
                          run.output.find(" " + std::to_string(count) + " annotations on the page") != std::string::npos;
    problems.check(std::to_string(count) + " markups imported\n" + run.output, imported);
    return imported ? times[1] - times[0] : -1;
}

// Each import costs at most a quarter more a markup than the smaller one
// before it: 1 000 markups take at most 5 times what 250 take, 2 000 at
// most 2.5 times what 1 000 take (an import that reads the page again for
// each markup takes 16 and 4 times, less what every import costs alike).
// Each size's time is the least of its imports: when a pair misses the
// bound, both are imported once more, as other work on the machine can
// slow one import (its caches shared) without a fault of its own. A size
// is imported only once the smaller ones kept to that.
TEST(ManyMarkupsHostrun, ImportTimeGrowsInProportionToTheMarkups) {
    child_scenario::inChild([](Problems& problems) {
        const Session session(geo_module_test::World(), problems);
        hr::linkPinlore(session, problems);
        std::map<int, double> least;  // ms by count
        std::map<int, std::string> files;
        const auto measure = [&](int count) {
            if (!files.count(count))
                files[count] = writeKml(session, count, problems);
            const double spent = importTime(session, files[count], count, problems);
            if (spent >= 0)
                least[count] = least.count(count) ? std::min(least[count], spent) : spent;
            return spent >= 0;
        };
        int smaller = 0;
        for (const int count : {250, 1000, 2000}) {
            if (!measure(count))
                return;
            const auto withinBound = [&] { return least[count] <= 1.25 * least[smaller] * count / smaller; };
            if (smaller > 0 && !withinBound() && !(measure(smaller) && measure(count)))
                return;
            if (smaller > 0 && !withinBound()) {
                problems.check(std::to_string(count) + " markups took " + std::to_string(least[count]) + " ms, " +
                                   std::to_string(smaller) + " took " + std::to_string(least[smaller]) +
                                   " ms (the least of two imports each): at most " +
                                   std::to_string(1.25 * least[smaller] * count / smaller) + " ms expected",
                               false);
                return;
            }
            smaller = count;
        }
    });
}

// The markups a TWX store file holds, by their ids' text.
std::set<std::string> markupIdsInStore(const std::string& path, Problems& problems) {
    vantorel::twx::TwxStore store;
    vantorel::twx::TwxImporter::Opts options{vantorel::toolkit::Path(vantorel::toolkit::String(path.c_str()))};
    vantorel::twx::TwxXmlConverter reader;
    problems.check("the collaboration store " + path + " read", reader.importStore(options, store));
    std::set<std::string> ids;
    const std::unique_ptr<vantorel::twx::TwixieCollection> all(store.getAllTwixies());
    for (const vantorel::twx::Twixie* markup : *all)
        ids.insert(markup->getId().toText().toStdString());
    return ids;
}

const char* const Progress = "Importing Pinlores...";

// A person views a received package of 6 000 markups from the inbox: the
// indicator beside the map, the package's row and View in the Inbox dialog,
// OK in the options dialog; then presses Cancel in the progress window as
// soon as it shows, closes the Inbox and saves the map with File > Save.
TEST(ManyMarkupsHostrun, CancelInTheProgressWindowKeepsWholeMarkupsOnly) {
    child_scenario::inChild([](Problems& problems) {
        const int count = 6000;
        const Session session(geo_module_test::World(), problems);
        hr::linkPinlore(session, problems);
        const std::string map = hr::copySampleMap(session, problems);
        const std::string inbox = session.folder.pathOf("inbox");
        std::filesystem::create_directories(inbox);
        using vantorel::plugin::kPreferencesKey;
        using vantorel::toolkit::String;
        problems.check("inbox preference written",
                       vantorel::plugin::writeSetting(kPreferencesKey, String(u"P2PImportInboxDirectory"),
                                                      String(inbox.c_str())) &&
                           vantorel::plugin::writeSetting(kPreferencesKey, String(u"P2PImportHistoryDirectory"),
                                                          String(session.folder.pathOf("history").c_str())));
        auto store = markuptools_test::pointStore(gridOnSampleMap(count));
        store->setDescription(String("Wells"));
        std::string error;
        problems.check("package written: " + error, markuptools_test::writeStore(*store, inbox + "/wells.twz", error));

        const std::string script = session.folder.write("person.hostrun", "open $SCRIPT_DIR/map.pdf\nshow screen\n");
        vt::PersonAtViewer person(vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                                  vt::shellQuoted(session.pluginsFolder) + " --language en-US --interactive " +
                                  vt::shellQuoted(script));
        problems.check("session handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const std::string indicator = "button \"\" tip \"Peer-to-Peer Collaboration Inbox\"";
        const std::string row = "item \"wells.twz | Wells\"";
        // The row is reported at the list's place: the first row lies below
        // the list's header, (51, 34) from its top left.
        const auto clickFirstRow = [&] {
            const std::string line = person.controlLine("Inbox", row);
            std::istringstream place(line.substr(line.rfind(" at ") + 4));
            int x = 0, y = 0;
            return static_cast<bool>(place >> x >> y) &&
                   vt::runCommand("xdotool mousemove " + std::to_string(x + 51) + " " + std::to_string(y + 34) +
                                  " click 1")
                       .ok();
        };
        const bool imported =
            person.waitForControl("", indicator) && person.clickControl("", indicator) &&
            person.waitForWindow("Inbox") && person.waitForControl("Inbox", row) && clickFirstRow() &&
            person.waitForControl("Inbox", "button \"View\" at ") &&
            person.clickControl("Inbox", "button \"View\"") && person.waitForWindow("Features") &&
            person.clickControl("Features", "button \"OK\"");
        problems.check("import started: " + person.problem(), imported);
        const bool cancelled = imported && person.waitForWindow(Progress) &&
                               person.clickControl(Progress, "button \"Cancel\"") &&
                               person.waitForWindowClosed(Progress);
        problems.check("Cancel pressed in the progress window: " + person.problem(), cancelled);
        const bool saved = cancelled && person.clickControl("Inbox", "button \"Cancel\"") &&
                           person.waitForWindowClosed("Inbox") && person.chooseMenuItem("menu &File", "&Save");
        problems.check("map saved: " + person.problem(), saved);
        problems.equal("viewer's exit status\n" + person.output(), person.close(), 0);
        if (!saved)
            return;
        problems.check("the progress was cancelled\n" + person.sinceHandOver(),
                       person.sinceHandOver().find("progress cancelled") != std::string::npos);

        const vt::PdfAnnotations read = vt::pdfAnnotations(map);
        problems.check("qpdf read the saved map: " + read.run.output, read.run.ok());
        // A markup's id as the annotation's name entry holds it, in the
        // store's spelling.
        const auto idText = [](const std::string& name) {
            const std::string text = name.substr(name.rfind('/') + 1);
            return vantorel::twx::TwxUuid::fromText(String(text.c_str())).toText().toStdString();
        };
        std::set<std::string> shown;
        for (const vt::PdfAnnotation& annotation : read.annotations) {
            const auto id = annotation.find("PXRW:Info/TWX");
            const auto rect = annotation.find("Rect");
            const bool whole = id != annotation.end() && rect != annotation.end() && rect->second != "0 0 0 0" &&
                               annotation.count("Subtype") && annotation.count("Contents");
            problems.check("annotation written whole: " + (rect == annotation.end() ? "" : rect->second), whole);
            if (id != annotation.end())
                shown.insert(idText(id->second));
        }
        problems.check("some markups kept, not all: " + std::to_string(shown.size()),
                       !shown.empty() && shown.size() < size_t(count));
        problems.check("one markup an annotation", shown.size() == read.annotations.size());
        const std::set<std::string> stored = markupIdsInStore(
            session.folder.pathOf("user-data/Vantorel Technologies/Vantorel Suite/VantorelCollaboration.twx"),
            problems);
        problems.check("the saved markups are those on the page: " + std::to_string(stored.size()) + " stored, " +
                           std::to_string(shown.size()) + " shown",
                       stored == shown);
    });
}

} // namespace
