#include "ruskel/tests/support/RuskelFixture.h"

#include "testsupport/Command.h"
#include "testsupport/ZipFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::ruskel::testing {
namespace {

using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::toolAvailable;

const char* const kNoMap = "No map was found to open. Use Vantorel Toolbar or Vantorel Collaboration Manager "
                           "to import the file manually.";
const char* const kUuid = "0d5a37e2-9c41-4b8e-a6f0-3c2b1e7d4a90";

std::string manifestText(const std::string& folder, const std::string& element) {
    EXPECT_TRUE(toolAvailable("xmllint")) << missingTool("xmllint");
    const auto result = runCommand("xmllint --xpath " + shellQuoted("string(/manifest/" + element + ")") + " " +
                                   shellQuoted(folder + "/manifest.kvx"));
    EXPECT_TRUE(result.ok()) << result.output;
    std::string text = result.output;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool sameFile(const std::string& a, const std::string& b) {
    return runCommand("cmp -s " + shellQuoted(a) + " " + shellQuoted(b)).ok();
}

using LauncherTest = RuskelFixture;

TEST_F(LauncherTest, withoutArgumentShowsUsageAndWritesNothing) {
    const LauncherRun result = run({});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(std::vector<std::string>{"usage: ruskel <archive path>\n<archive path> is the path to the .twz file "
                                       "to process"},
              boxesIn(result.output))
        << result.output;
    EXPECT_FALSE(std::filesystem::exists(root()));
    EXPECT_TRUE(opened().empty());
}

TEST_F(LauncherTest, missingPackageIsReported) {
    const std::string missing = home_.pathOf("packages/none.twz");
    const LauncherRun result = run({missing});
    EXPECT_EQ(std::vector<std::string>{"File: " + missing + " does not exist."}, boxesIn(result.output));
    EXPECT_TRUE(workingFolders().empty());
}

// The sample map in a package the markup store wrote: the map opens from a
// new working folder whose manifest names the package, and a second run
// reuses that folder.
TEST_F(LauncherTest, storePackageOpensItsMapAndIsReusedOnTheNextRun) {
    const std::string package = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const LauncherRun first = run({package});
    EXPECT_EQ(0, first.status);
    EXPECT_TRUE(boxesIn(first.output).empty()) << first.output;
    const std::vector<std::string> folders = workingFolders();
    ASSERT_EQ(1u, folders.size());
    const std::string map = folders[0] + "/map.pdf";
    EXPECT_EQ(std::vector<std::string>{map}, opened());
    EXPECT_TRUE(sameFile(VANTOREL_RUSKEL_SAMPLE_MAP, map));
    EXPECT_EQ(map, manifestText(folders[0], "pdf"));
    EXPECT_EQ(std::filesystem::canonical(package).string(), manifestText(folders[0], "archive"));
    EXPECT_EQ(folders[0] + "/sample.twx", manifestText(folders[0], "twx"));

    const LauncherRun second = run({package});
    EXPECT_TRUE(boxesIn(second.output).empty()) << second.output;
    EXPECT_EQ(folders, workingFolders());
    EXPECT_EQ((std::vector<std::string>{map, map}), opened());
}

// The exit status is 1 exactly when the run ends with an error message:
// the cases in turn, in one home (the later ones reuse the working folder
// the first opened package left).
TEST_F(LauncherTest, exitStatusIsOneWhenTheRunEndsWithAnError) {
    const std::string sample = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const std::string notZip = home_.write("packages/plain.twz", "not a zip");
    const std::string absolute = pythonPackage(
        "absolute.twz", twxEntry("a.twx") + "    z.writestr(zipfile.ZipInfo('/tmp/ruskel-abs'), 'x')\n");
    const std::string noMap =
        pythonPackage("nomap.twz", twxEntry("a.twx") + "    z.writestr('attachments/map.pdf', 'x')\n");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int openerStatus;
        int status;
    } cases[] = {
        {"no argument", {}, 0, 1},
        {"missing package", {home_.pathOf("packages/none.twz")}, 0, 1},
        {"not a zip archive", {notZip}, 0, 1},
        {"refused entry name", {absolute}, 0, 1},
        {"no map", {noMap}, 0, 1},
        {"map not opened", {sample}, 3, 1},
        {"map opened", {sample}, 0, 0},
        {"map opened again", {sample}, 0, 0},
        {"map of the working folder not opened", {sample}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOpenerStatus(c.openerStatus);
        const LauncherRun result = run(c.arguments);
        EXPECT_EQ(c.status, result.status) << result.output;
        EXPECT_EQ(c.status != 0, !boxesIn(result.output).empty()) << result.output;
    }
    EXPECT_EQ(1u, workingFolders().size());
}

// One package named by different spellings (absolute, relative, through a
// link to its folder) is one package: the later runs find the working
// folder the first one made, whose manifest names the package's canonical
// path.
TEST_F(LauncherTest, everySpellingOfAPackageFindsItsOneWorkingFolder) {
    const std::string package = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    std::filesystem::create_directory_symlink(home_.pathOf("packages"), home_.pathOf("linked"));
    const struct {
        const char* name;
        std::string argument;
        std::string folder;  // the launcher's working directory
    } spellings[] = {
        {"relative", "packages/./sample.twz", home_.path()},
        {"absolute", package, ""},
        {"through a link", home_.pathOf("linked/../linked/sample.twz"), ""},
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.name);
        const LauncherRun result = run({spelling.argument}, "", spelling.folder);
        EXPECT_EQ(0, result.status) << result.output;
        EXPECT_EQ(1u, workingFolders().size());
    }
    ASSERT_EQ(1u, workingFolders().size());
    EXPECT_EQ(std::filesystem::canonical(package).string(), manifestText(workingFolders()[0], "archive"));
    EXPECT_EQ(3u, opened().size());
}

TEST_F(LauncherTest, attachmentPdfsAreNotMaps) {
    const std::string package =
        pythonPackage("attached.twz", twxEntry("pkg.twx") + "    z.writestr('photos/" + std::string(kUuid) +
                                          ".pdf', 'a')\n    z.writestr('TWXUUID-" + std::string(kUuid) +
                                          ".PDF', 'b')\n    z.writestr('twxuuid-" + std::string(kUuid) +
                                          ".pdf', 'c')\n    z.writestr('attachments/x.pdf', 'd')\n"
                                          "    z.writestr('map.pdf', 'map')\n");
    const LauncherRun result = run({package});
    EXPECT_TRUE(boxesIn(result.output).empty()) << result.output;
    ASSERT_EQ(1u, workingFolders().size());
    EXPECT_EQ(std::vector<std::string>{workingFolders()[0] + "/map.pdf"}, opened());
}

// The one box of a package the launcher could not unpack: the failure, then
// the refusal naming the package, the entry and the cause.
void expectUnzipRefusal(const LauncherRun& result, const std::vector<std::string>& fragments) {
    const std::vector<std::string> boxes = boxesIn(result.output);
    ASSERT_EQ(1u, boxes.size()) << result.output;
    const std::string first = "Failed to unzip archive.\n";
    EXPECT_EQ(first, boxes[0].substr(0, first.size()));
    for (const std::string& fragment : fragments)
        EXPECT_NE(std::string::npos, boxes[0].find(fragment)) << boxes[0];
}

// Packages the launcher refuses: each shows its boxes, opens nothing and
// leaves no working folder nor any file outside it. A package it cannot
// unpack names the entry and why.
TEST_F(LauncherTest, refusedPackagesLeaveNothing) {
    const std::string map = "    z.writestr('map.pdf', 'map')\n";
    const std::string link = "    i = zipfile.ZipInfo('link.pdf')\n    i.create_system = 3\n"
                             "    i.external_attr = (stat.S_IFLNK | 0o777) << 16\n    z.writestr(i, '/etc/passwd')\n";
    const std::string unsafe = "refused: its name is absolute, has a drive or \"..\", or leads outside";
    struct Case {
        const char* name;
        std::string statements;
        std::vector<std::string> boxes;  // exactly these, or
        std::vector<std::string> unzip;  // one unzip refusal with these parts
    };
    const std::vector<Case> cases = {
        {"two-maps", twxEntry("a.twx") + map + "    z.writestr('other.pdf', 'x')\n",
         {"Multiple non-attachement PDF documents found.", kNoMap}, {}},
        {"no-twx", map, {"Not a valid Vantorel Collaboration file."}, {}},
        {"map-only-attached", twxEntry("a.twx") + "    z.writestr('attachments/map.pdf', 'x')\n", {kNoMap}, {}},
        {"parent", twxEntry("a.twx") + map + "    z.writestr(zipfile.ZipInfo('../x'), 'x')\n", {},
         {"entry 2 \"../x\"", unsafe}},
        {"absolute", twxEntry("a.twx") + map + "    z.writestr(zipfile.ZipInfo('/tmp/ruskel-abs'), 'x')\n", {},
         {"\"/tmp/ruskel-abs\"", unsafe}},
        {"drive", twxEntry("a.twx") + map + "    z.writestr(zipfile.ZipInfo('C:\\\\x'), 'x')\n", {},
         {"\"C:\\x\"", unsafe}},
        {"backslash-parent", twxEntry("a.twx") + map + "    z.writestr(zipfile.ZipInfo('a\\\\..\\\\..\\\\y'), 'x')\n",
         {}, {"\"a\\..\\..\\y\"", unsafe}},
        {"symlink", twxEntry("a.twx") + map + link, {}, {"entry 2 \"link.pdf\"", "it is a symbolic link"}},
        {"empty", "    pass\n", {}, {"empty.twz\" refused: it is not a readable zip archive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = pythonPackage(std::string(c.name) + ".twz", c.statements);
        const LauncherRun result = run({package});
        EXPECT_EQ(1, result.status);
        if (c.unzip.empty())
            EXPECT_EQ(c.boxes, boxesIn(result.output)) << result.output;
        else
            expectUnzipRefusal(result, c.unzip);
        EXPECT_TRUE(workingFolders().empty());
        EXPECT_TRUE(opened().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(root() + "/x"));
    EXPECT_FALSE(std::filesystem::exists(root() + "/y"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/ruskel-abs"));
    const std::string notZip = home_.write("packages/plain.twz", "not a zip");
    expectUnzipRefusal(run({notZip}), {"\"" + notZip + "\" refused: it is not a readable zip archive"});
    EXPECT_TRUE(workingFolders().empty());
}

// Packages that would expand past the bounds: a 200 MiB run of zeros (some
// 200 KB deflated), more entries than allowed, and entries whose directory
// claims more than the total allows (the data is never there: the bounds
// are judged before anything is written), and entry names too long or too
// deep. A damaged entry after the map stops the unpacking part-way. Each is
// refused naming the entry and the cause, opens nothing and leaves no
// working folder; a sound package with a mebibyte of zeros still opens.
TEST_F(LauncherTest, packagesPastTheBoundsAreRefusedAndLeaveNothing) {
    using vantorel::testing::claimEntrySizes;
    const std::string head = twxEntry("a.twx") + "    z.writestr('map.pdf', 'map')\n";
    const std::string bomb = pythonPackage("bomb.twz", head + vantorel::testing::zeroEntry("photos/blank.bmp", 200));
    const std::string many = pythonPackage("many.twz", head + vantorel::testing::emptyEntries(10000));
    const std::string total = pythonPackage("total.twz", head + "    for i in range(3):\n"
                                                                "        z.writestr('big%d' % i, 'x')\n");
    const auto claimed = claimEntrySizes(total, "big", 200u << 20, 3u << 20);
    ASSERT_TRUE(claimed.ok()) << claimed.output;
    const std::string damaged = pythonPackage("damaged.twz", head + "    z.writestr('notes.txt', 'x' * 1000)\n");
    const auto broken = claimEntrySizes(damaged, "notes", 999, 10);
    ASSERT_TRUE(broken.ok()) << broken.output;
    // A name 1200 levels deep (too long as well) and one of 40 levels: each
    // level would be a folder to make and check.
    const std::string deep = pythonPackage("deep.twz", head + "    z.writestr('d/' * 1200 + 'x.png', 'x')\n");
    const std::string nested = pythonPackage("nested.twz", head + "    z.writestr('d/' * 40 + 'x.png', 'x')\n");
    const struct {
        std::string package;
        std::vector<std::string> parts;
    } cases[] = {
        {bomb, {"entry 2 \"photos/blank.bmp\" of \"" + bomb + "\"", "to 209715200 bytes, more than 100 times"}},
        {deep, {"entry 2 \"d/d/d/d/", "/d/x.png\" of \"" + deep + "\"", "name is 2405 bytes long, more than the 1024"}},
        {nested, {"entry 2 \"d/d/d/d/", "x.png\" of \"" + nested + "\"", "its name has more than 32 levels"}},
        {many, {"archive \"" + many + "\"", "it lists 10002 entries, more than the 10000 allowed"}},
        {total, {"entry 4 \"big2\" of \"" + total + "\"", "bytes uncompressed, more than the 536870912 allowed for one archive"}},
        {damaged, {"entry 2 \"notes.txt\" of \"" + damaged + "\"", "local header"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        expectUnzipRefusal(run({c.package}), c.parts);
        EXPECT_TRUE(workingFolders().empty());
        EXPECT_TRUE(opened().empty());
    }
    const std::string sound = pythonPackage("sound.twz", head + vantorel::testing::zeroEntry("blank.bmp", 1));
    const LauncherRun result = run({sound});
    EXPECT_TRUE(boxesIn(result.output).empty()) << result.output;
    ASSERT_EQ(1u, workingFolders().size());
    EXPECT_EQ(std::vector<std::string>{workingFolders()[0] + "/map.pdf"}, opened());
    EXPECT_EQ(std::uintmax_t(1) << 20, std::filesystem::file_size(workingFolders()[0] + "/blank.bmp"));
}

// Folders the names of a package make, at the bound and one past it (each
// entry below a chain of 31 folders of its own): the package at the bound
// opens; the one past is refused naming the entry that passes the bound,
// the count and the bound, before anything is written (not even the
// working root is made).
TEST_F(LauncherTest, foldersPastTheBoundAreRefusedBeforeAnythingIsWritten) {
    using vantorel::testing::folderForest;
    const std::string head = twxEntry("a.twx") + "    z.writestr('map.pdf', 'map')\n";
    const std::string past = pythonPackage("past.twz", head + folderForest(1001, 31));
    expectUnzipRefusal(run({past}), {"entry 34 \"t32/d/d/d/d/d/d/d/d/x\" of \"" + past + "\"",
                                     "with it the entries' names make 1001 folders, more than the 1000 allowed"});
    EXPECT_FALSE(std::filesystem::exists(root()));
    EXPECT_TRUE(opened().empty());

    const std::string at = pythonPackage("at.twz", head + folderForest(1000, 31));
    const LauncherRun result = run({at});
    EXPECT_EQ(0, result.status);
    EXPECT_TRUE(boxesIn(result.output).empty()) << result.output;
    ASSERT_EQ(1u, workingFolders().size());
    EXPECT_EQ(std::vector<std::string>{workingFolders()[0] + "/map.pdf"}, opened());
    EXPECT_TRUE(std::filesystem::is_regular_file(workingFolders()[0] + "/t32/d/d/d/d/d/d/d/x"));
}

// A forest: 9 990 entries of a few bytes, each 32 levels deep in folders of
// its own, within every bound of one entry, would make 309 690 folders. It
// is refused from the package's directory in moments, with nothing made to
// be removed again.
TEST_F(LauncherTest, aForestOfFoldersIsRefusedInMoments) {
    const std::string forest = pythonPackage(
        "forest.twz", twxEntry("a.twx") + "    z.writestr('map.pdf', 'map')\n" +
                          vantorel::testing::folderForest(9990 * 31, 31));
    const auto start = std::chrono::steady_clock::now();
    const LauncherRun result = run({forest});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    expectUnzipRefusal(result, {"\"" + forest + "\"", "make 1023 folders, more than the 1000 allowed"});
    EXPECT_LT(seconds, 10.0) << "the forest took " << seconds << " s";
    EXPECT_FALSE(std::filesystem::exists(root()));
    EXPECT_TRUE(opened().empty());
}

// A package whose store expands to 33 MiB (some 400 KB zipped, within the
// zip bounds) would be read whole by the viewer opening its map: it is
// refused naming the store, its size and the bound, opens nothing and
// leaves no working folder.
TEST_F(LauncherTest, aStorePastTheBoundIsRefused) {
    const std::string package = pythonPackage(
        "large.twz", "    z.writestr('map.pdf', 'map')\n" + vantorel::testing::largeStoreEntry("large.twx", 33, "x"));
    const LauncherRun result = run({package});
    EXPECT_EQ(1, result.status);
    const std::vector<std::string> boxes = boxesIn(result.output);
    ASSERT_EQ(1u, boxes.size()) << result.output;
    EXPECT_EQ(0u, boxes[0].find("Not a valid Vantorel Collaboration file.\n")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("/large.twx: ")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(" bytes, more than the 33554432 a store may hold")) << boxes[0];
    EXPECT_TRUE(workingFolders().empty());
    EXPECT_TRUE(opened().empty());
}

TEST_F(LauncherTest, openerFailureIsReportedAndTheFolderRemoved) {
    setOpenerStatus(3);
    const std::string package = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const LauncherRun result = run({package});
    const std::vector<std::string> boxes = boxesIn(result.output);
    ASSERT_EQ(2u, boxes.size()) << result.output;
    EXPECT_NE(std::string::npos, boxes[0].find("xdg-open status 3")) << boxes[0];
    EXPECT_EQ("Failed to open PDF.", boxes[1]);
    EXPECT_EQ(1u, opened().size());
    EXPECT_TRUE(workingFolders().empty());
}

// When no working folder can be made below the root (here the root is a
// plain file), the launcher says so and neither unpacks nor removes anything.
// The launcher copied into an installed layout: <prefix>/bin/ruskel beside a
// recording viewer <prefix>/bin/hostrun that exits with status.
std::string launcherInLayout(const vantorel::testing::TempFolder& prefix, bool withData, int status) {
    namespace fs = std::filesystem;
    fs::create_directories(prefix.pathOf(withData ? "share/vantorel" : "share"));
    const std::string viewer = prefix.write("bin/hostrun", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                                                               shellQuoted(prefix.pathOf("viewer.txt")) + "\nexit " +
                                                               std::to_string(status) + "\n");
    fs::permissions(viewer, fs::perms::owner_all);
    const std::string launcher = prefix.pathOf("bin/ruskel");
    fs::copy_file(VANTOREL_RUSKEL_PROGRAM, launcher);
    return launcher;
}

// Run from an installed layout, the launcher opens the map in the layout's
// viewer (as a map whatever its name) and reports the viewer's failure;
// outside one, beside a viewer without the layout's data, it asks the
// desktop.
TEST_F(LauncherTest, theInstalledViewerOpensTheMapWhenTheLauncherRunsFromItsLayout) {
    const std::string package = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const vantorel::testing::TempFolder installed("ruskel-layout");
    vantorel::testing::LauncherHome home(launcherInLayout(installed, true, 0));
    const LauncherRun opened = home.run({package});
    EXPECT_EQ(0, opened.status) << opened.output;
    ASSERT_EQ(1u, home.workingFolders().size()) << opened.output;
    const std::string map = home.workingFolders()[0] + "/map.pdf";
    EXPECT_EQ("--map\n" + map + "\n", vantorel::testing::readFile(installed.pathOf("viewer.txt")));
    EXPECT_TRUE(home.opened().empty());

    const vantorel::testing::TempFolder failing("ruskel-layout");
    vantorel::testing::LauncherHome failingHome(launcherInLayout(failing, true, 3));
    const std::vector<std::string> boxes = boxesIn(failingHome.run({package}).output);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("hostrun status 3")) << boxes[0];
    EXPECT_TRUE(failingHome.workingFolders().empty());

    const vantorel::testing::TempFolder bare("ruskel-layout");
    vantorel::testing::LauncherHome bareHome(launcherInLayout(bare, false, 0));
    EXPECT_EQ(0, bareHome.run({package}).status);
    ASSERT_EQ(1u, bareHome.workingFolders().size());
    EXPECT_EQ(std::vector<std::string>{bareHome.workingFolders()[0] + "/map.pdf"}, bareHome.opened());
    EXPECT_FALSE(std::filesystem::exists(bare.pathOf("viewer.txt")));
}

TEST_F(LauncherTest, rootThatIsNoFolderIsReportedAndLeftAlone) {
    home_.write("data/Vantorel Technologies/Vantorel Suite", "in the way");
    const std::string package = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const LauncherRun result = run({package});
    EXPECT_EQ(1, result.status);
    const std::vector<std::string> boxes = boxesIn(result.output);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("Failed to create a working folder below " + root())) << boxes[0];
    EXPECT_EQ("in the way", vantorel::testing::readFile(root()));
    EXPECT_TRUE(opened().empty());
}

// A German catalogue, chosen by the configured locale "de-DE" or by the
// user's locale from the environment, translates the box title and the
// no-map text.
TEST_F(LauncherTest, germanCatalogueTranslatesTheNoMapBox) {
    ASSERT_TRUE(toolAvailable("msgfmt")) << missingTool("msgfmt");
    const std::string po = home_.write(
        "po/plotwise.po", std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n") +
                              "msgid \"Vantorel Collaboration Launcher\"\nmsgstr \"Vantorel Kollaborationsstarter\"\n\n"
                              "msgid \"" + kNoMap + "\"\nmsgstr \"Keine Karte gefunden.\"\n");
    const std::string locale = home_.pathOf("locale");
    std::filesystem::create_directories(locale + "/de-DE/LC_MESSAGES");
    const auto compiled = runCommand("msgfmt -o " + shellQuoted(locale + "/de-DE/LC_MESSAGES/plotwise.mo") + " " +
                                     shellQuoted(po) + " 2>&1");
    ASSERT_TRUE(compiled.ok()) << compiled.output;
    const std::string package =
        pythonPackage("nomap.twz", twxEntry("a.twx") + "    z.writestr('attachments/map.pdf', 'x')\n");
    struct Case {
        const char* name;
        const char* configLocale;
        const char* environment;
    };
    for (const Case& c : {Case{"configured", "de-DE", ""}, Case{"environment", "", "LANG=de_DE.UTF-8"}}) {
        SCOPED_TRACE(c.name);
        writeGettextConfig(locale, c.configLocale, "");
        const LauncherRun result = run({package}, c.environment);
        EXPECT_NE(std::string::npos,
                  result.output.find("message box \"Vantorel Kollaborationsstarter\": Keine Karte gefunden. -> OK"))
            << result.output;
        EXPECT_TRUE(workingFolders().empty());
    }
}

} // namespace
} // namespace vantorel::ruskel::testing
