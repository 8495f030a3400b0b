// A package exported from a map whose folder and file names have spaces
// and umlauts, as Python's zipfile lists it, as the launcher opens it and
// as the markup store reads it back.
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/filter/PinloreFilter.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/LauncherHome.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <utime.h>
#include <vector>

namespace {

using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;

// The map's folder, file and package names, in UTF-8.
const char* const kMapFolder = "Karten f\xC3\xBCr \xC3\x96lb\xC3\xA4ume";
const char* const kMapName = "\xC3\x9C" "bersicht Gr\xC3\xBC\xC3\x9F" "e.pdf";
const char* const kPackageStem = "Paket \xC3\xA4";
// The map's modification time: even seconds, as DOS times keep them.
constexpr std::time_t kMapTime = 1600000000;

// A local time as Python's zipfile listing prints it.
std::string listedTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

struct ListedEntry {
    std::string name;
    std::string modified;
};

// The entries of `python3 -m zipfile -l`: name, modification time, size.
std::vector<ListedEntry> pythonListing(const std::string& output) {
    static const std::regex line("(.*\\S)\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\s+\\d+");
    std::vector<ListedEntry> entries;
    for (const std::string& text : vantorel::testing::linesOf(output)) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            entries.push_back({match[1], match[2]});
    }
    return entries;
}

class ExportPackageLaunchTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance();
        auto& preferences = vantorel::plugin::UserPreferences::instance();
        preferences.kvxLastExport = -1;
        preferences.twxExpOpts = 2;  // the map PDF, no KML copy
        preferences.hostEncoding = false;
    }
    void TearDown() override {
        plotwise::notification::documentRegistry().clear();
        NotificationsTest::TearDown();
    }

    // "Export Pinlores" of the map at path to the package target.
    static void exportPackage(const std::string& path, const std::string& target) {
        const host::AVDoc view = openMap(path);
        ASSERT_TRUE(view);
        const host::PDPage page = host::pdDocAcquirePage(host::avDocGetPDDoc(view), 0);
        {
            vantorel::markuptools::ExportAnnotations command(page);
            command.setTypes(true, true, false);
            command.runExport(String(target));
        }
        host::pdPageRelease(page);
    }
};

// The package holds the map under its file name, flagged UTF-8 and dated
// by the map's file, and the TWX (dated when written) under the package's
// name; the launcher opens the map from it, and the store read from it
// links the map by that same name.
TEST_F(ExportPackageLaunchTest, PackageOfAMapBelowUmlautsOpensInTheLauncher) {
    const std::string mapFolder = folder().pathOf(kMapFolder);
    std::filesystem::create_directories(mapFolder);
    const std::string map = mapFolder + "/" + kMapName;
    std::filesystem::copy_file(mapPath(), map, std::filesystem::copy_options::overwrite_existing);
    const utimbuf times{kMapTime, kMapTime};
    ASSERT_EQ(0, utime(map.c_str(), &times));
    const std::string package = mapFolder + "/" + kPackageStem + ".twz";
    const std::time_t before = std::time(nullptr);
    ASSERT_NO_FATAL_FAILURE(exportPackage(map, package));
    const std::time_t after = std::time(nullptr);

    ASSERT_TRUE(vantorel::testing::toolAvailable(vantorel::testing::systemPython())) << vantorel::testing::missingTool(vantorel::testing::systemPython());
    const auto listed = runCommand(vantorel::testing::systemPython() + " -m zipfile -l " + shellQuoted(package) + " 2>&1");
    ASSERT_TRUE(listed.ok()) << listed.output;
    const std::vector<ListedEntry> entries = pythonListing(listed.output);
    ASSERT_EQ(2u, entries.size()) << listed.output;
    EXPECT_EQ(kMapName, entries[0].name) << listed.output;
    EXPECT_EQ(listedTime(kMapTime), entries[0].modified) << listed.output;
    EXPECT_EQ(std::string(kPackageStem) + ".twx", entries[1].name) << listed.output;
    // DOS times count whole pairs of seconds; equal widths order as times.
    EXPECT_LE(listedTime(before - 1), entries[1].modified) << listed.output;
    EXPECT_GE(listedTime(after), entries[1].modified) << listed.output;

    vantorel::testing::LauncherHome home(VANTOREL_RUSKEL_PROGRAM);
    const auto launched = home.run({package});
    EXPECT_EQ(0, launched.status) << launched.output;
    EXPECT_TRUE(vantorel::testing::launcherBoxes(launched.output).empty()) << launched.output;
    ASSERT_EQ(1u, home.workingFolders().size()) << launched.output;
    const std::string opened = home.workingFolders()[0] + "/" + kMapName;
    EXPECT_EQ(std::vector<std::string>{opened}, home.opened());
    EXPECT_TRUE(vantorel::testing::readFile(map) == vantorel::testing::readFile(opened));

    vantorel::twx::TwxStore received;
    vantorel::twx::TwxImporter::Opts options{vantorel::toolkit::Path(String(package))};
    vantorel::twx::TwxTwzConverter reader;
    ASSERT_TRUE(reader.importStore(options, received)) << options.message;
    std::vector<std::string> links;
    for (const vantorel::twx::TwxAttachment* attachment : received.attachments())
        links.push_back(attachment->ref.location().toStdString());
    EXPECT_EQ(std::vector<std::string>{kMapName}, links);
    const vantorel::twx::TwxResource* carried = received.archive().getResource(String(kMapName));
    ASSERT_NE(nullptr, carried);
    EXPECT_EQ(std::filesystem::file_size(map), carried->size());
}

} // namespace
