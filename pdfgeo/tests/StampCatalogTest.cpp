// The stamp catalogue over hand-written stamp libraries in a temporary
// common data folder, and over the libraries the build generates.

#include "pdfgeo/StampCatalog.h"

#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

namespace vt = vantorel::testing;
using namespace vantorel::acrokit;

namespace {

// A stamp library: object 1 the catalog, 2 the page tree, 3 the information
// dictionary, then the pages, then the name-tree nodes (the first is the
// root). Node texts refer to pages with page(i) and to nodes with node(i).
class StampLibrary {
public:
    StampLibrary(std::string titleObject, int pageCount) : title_(std::move(titleObject)), pageCount_(pageCount) {}

    std::string page(int index) const { return std::to_string(4 + index) + " 0 R"; }
    std::string node(int index) const { return std::to_string(4 + pageCount_ + index) + " 0 R"; }
    void addNode(const std::string& text) { nodes_.push_back(text); }

    std::string bytes() const {
        std::string kids;
        for (int i = 0; i < pageCount_; ++i)
            kids += page(i) + " ";
        std::vector<std::string> objects = {
            nodes_.empty() ? "<< /Type /Catalog /Pages 2 0 R >>"
                           : "<< /Type /Catalog /Pages 2 0 R /Names << /Pages " + node(0) + " >> >>",
            "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount_) + " >>",
            "<< /Title " + title_ + " >>"};
        for (int i = 0; i < pageCount_; ++i)
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>");
        objects.insert(objects.end(), nodes_.begin(), nodes_.end());
        return vt::pdfText(objects, "/Root 1 0 R /Info 3 0 R");
    }

private:
    std::string title_;
    int pageCount_;
    std::vector<std::string> nodes_;
};

// A library with one leaf root naming the pages: (key, page) pairs.
std::string flatLibrary(const std::string& title, int pageCount,
                        const std::vector<std::pair<std::string, int>>& names) {
    StampLibrary library("(" + title + ")", pageCount);
    std::string array;
    for (const auto& [key, page] : names)
        array += "(" + key + ") " + library.page(page) + " ";
    library.addNode("<< /Names [" + array + "] >>");
    return library.bytes();
}

// (path below the common data folder, title, name, label, page) of each entry.
using EntryView = std::tuple<std::string, std::string, std::string, std::string, int>;

std::vector<EntryView> viewOf(const StampCatalog& catalog, const std::string& commonDir) {
    std::vector<EntryView> views;
    for (const StampCatalogEntry& entry : catalog) {
        std::string path = entry.path.toStdString();
        if (path.rfind(commonDir + "/", 0) == 0)
            path = path.substr(commonDir.size() + 1);
        views.emplace_back(path, entry.title, entry.name.toStdString(), entry.label.toStdString(), entry.page);
    }
    return views;
}

// The entries of one library file alone.
std::vector<EntryView> entriesOfFile(const std::string& bytes) {
    vt::TempFolder folder("stamps");
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", folder.path());
    folder.write("GeoStamps/one.pdf", bytes);
    StampCatalog catalog;
    loadStampCatalog(catalog);
    return viewOf(catalog, folder.path());
}

TEST(StampCatalog, ReadsFolderFilesThenSubfoldersDepthFirstSkippingWhatIsNoStampPdf) {
    vt::TempFolder folder("stamps");
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", folder.path());
    // Names in the tree out of page order; "Plain" has no '=', "Tree" two.
    folder.write("GeoStamps/a.pdf", flatLibrary("Roads", 4,
                                                {{"Hill=Summit", 3}, {"Plain", 0}, {"Road=Bridge", 1},
                                                 {"Tree=Oak=Old", 2}}));
    folder.write("GeoStamps/b.PDF", flatLibrary("Upper", 1, {{"Upper=Case", 0}}));
    folder.write("GeoStamps/broken.pdf", "%PDF-1.7\nthis is no PDF\n");
    folder.write("GeoStamps/notes.txt", flatLibrary("Text", 1, {{"Text=File", 0}}));
    folder.write("GeoStamps/sub1/c.pdf", flatLibrary("C", 1, {{"C=In sub1", 0}}));
    folder.write("GeoStamps/sub1/deeper/d.pdf", flatLibrary("D", 1, {{"D=In deeper", 0}}));
    folder.write("GeoStamps/sub2/e.pdf", flatLibrary("E", 2, {{"=No name", 1}}));
    folder.write("elsewhere.pdf", flatLibrary("Outside", 1, {{"Out=Side", 0}}));

    StampCatalog catalog;
    loadStampCatalog(catalog);
    const std::vector<EntryView> expected = {
        {"GeoStamps/a.pdf", "Roads", "Road", "Bridge", 1},
        {"GeoStamps/a.pdf", "Roads", "Tree", "Oak", 2},
        {"GeoStamps/a.pdf", "Roads", "Hill", "Summit", 3},
        {"GeoStamps/b.PDF", "Upper", "Upper", "Case", 0},
        {"GeoStamps/sub1/c.pdf", "C", "C", "In sub1", 0},
        {"GeoStamps/sub1/deeper/d.pdf", "D", "D", "In deeper", 0},
        {"GeoStamps/sub2/e.pdf", "E", "", "No name", 1},
    };
    EXPECT_EQ(viewOf(catalog, folder.path()), expected);
    ASSERT_FALSE(catalog.empty());
    EXPECT_EQ(catalog[0].path.toStdString(), folder.path() + "/GeoStamps/a.pdf");

    loadStampCatalog(catalog);  // starts again rather than appending
    EXPECT_EQ(catalog.size(), expected.size());
    clearStampCatalog(catalog);
    EXPECT_TRUE(catalog.empty());
}

TEST(StampCatalog, LinkBackToAFolderAboveIsWalkedOnce) {
    vt::TempFolder folder("stamps");
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", folder.path());
    folder.write("GeoStamps/a.pdf", flatLibrary("A", 1, {{"A=Top", 0}}));
    folder.write("GeoStamps/sub/c.pdf", flatLibrary("C", 1, {{"C=Below", 0}}));
    ASSERT_EQ(::symlink("..", folder.pathOf("GeoStamps/sub/up").c_str()), 0);

    StampCatalog catalog;
    loadStampCatalog(catalog);
    const std::vector<EntryView> expected = {
        {"GeoStamps/a.pdf", "A", "A", "Top", 0},
        {"GeoStamps/sub/c.pdf", "C", "C", "Below", 0},
    };
    EXPECT_EQ(viewOf(catalog, folder.path()), expected);
}

TEST(StampCatalog, MissingFolderGivesAnEmptyCatalogue) {
    vt::TempFolder folder("stamps");
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", folder.pathOf("absent"));
    StampCatalog catalog(1);
    loadStampCatalog(catalog);
    EXPECT_TRUE(catalog.empty());
}

TEST(StampCatalog, StampFolderIsBelowTheCommonDataFolder) {
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", "/data/common/");
    EXPECT_EQ(stampFolder().toStdString(), "/data/common/GeoStamps");
    env.set("VANTOREL_COMMON_DIR", std::nullopt);
    env.set("VANTOREL_PREFIX", "/opt/v");
    EXPECT_EQ(stampFolder().toStdString(), "/opt/v/share/vantorel/common/GeoStamps");
}

TEST(StampCatalog, TitleIsTheRawBytesUpToTheFirstZeroAndAtMost1023) {
    const std::string longTitle(1500, 'T');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(Survey\\000Hidden)", "Survey"},
        {"<FEFF00410042>", std::string("\xFE\xFF", 2)},
        {"(" + longTitle + ")", longTitle.substr(0, 1023)},
        {"42", ""},
    };
    for (const auto& [titleObject, expected] : cases) {
        StampLibrary library(titleObject, 1);
        library.addNode("<< /Names [(A=B) " + library.page(0) + "] >>");
        const std::vector<EntryView> entries = entriesOfFile(library.bytes());
        ASSERT_EQ(entries.size(), 1u) << titleObject;
        EXPECT_EQ(std::get<1>(entries[0]), expected) << titleObject;
    }
}

TEST(StampCatalog, TreeWithKidsIsReadThroughItsKidsOnly) {
    StampLibrary library("(Kids)", 3);
    library.addNode("<< /Kids [" + library.node(1) + " " + library.node(2) + "] /Names [(Root=Own) " +
                    library.page(0) + "] >>");
    // Two names on page 2 keep their reading order.
    library.addNode("<< /Names [(Late=First) " + library.page(2) + " (Early=One) " + library.page(0) +
                    " (Late=Second) " + library.page(2) + "] >>");
    library.addNode("<< /Kids [" + library.node(3) + "] >>");
    library.addNode("<< /Names [(Middle=Two) " + library.page(1) + " 42 " + library.page(1) + "] >>");
    const std::vector<EntryView> expected = {
        {"GeoStamps/one.pdf", "Kids", "Early", "One", 0},
        {"GeoStamps/one.pdf", "Kids", "Middle", "Two", 1},
        {"GeoStamps/one.pdf", "Kids", "Late", "First", 2},
        {"GeoStamps/one.pdf", "Kids", "Late", "Second", 2},
    };
    EXPECT_EQ(entriesOfFile(library.bytes()), expected);
}

// A tree that refers back to itself used to recurse until the stack ran out.
TEST(StampCatalog, CyclicOrTooDeepTreeKeepsTheFilesOtherStamps) {
    StampLibrary cyclic("(Cycle)", 2);
    cyclic.addNode("<< /Kids [" + cyclic.node(1) + " " + cyclic.node(2) + "] >>");
    cyclic.addNode("<< /Kids [" + cyclic.node(0) + " " + cyclic.node(1) + " " + cyclic.node(3) + "] >>");
    cyclic.addNode("<< /Names [(B=Second) " + cyclic.page(1) + "] >>");
    cyclic.addNode("<< /Names [(A=First) " + cyclic.page(0) + "] >>");
    const std::vector<EntryView> cyclicExpected = {
        {"GeoStamps/one.pdf", "Cycle", "A", "First", 0},
        {"GeoStamps/one.pdf", "Cycle", "B", "Second", 1},
    };
    EXPECT_EQ(entriesOfFile(cyclic.bytes()), cyclicExpected);

    // A chain of kids whose leaf lies 65 levels below the root, and a leaf
    // 64 levels below it.
    StampLibrary deep("(Deep)", 2);
    const int chain = 64;
    deep.addNode("<< /Kids [" + deep.node(1) + " " + deep.node(2) + "] >>");
    deep.addNode("<< /Names [(Shallow=Kept) " + deep.page(0) + "] >>");
    for (int i = 0; i < chain; ++i)
        deep.addNode("<< /Kids [" + deep.node(3 + i) + "] >>");
    deep.addNode("<< /Names [(Deep=Lost) " + deep.page(1) + "] >>");
    const std::vector<EntryView> deepExpected = {{"GeoStamps/one.pdf", "Deep", "Shallow", "Kept", 0}};
    EXPECT_EQ(entriesOfFile(deep.bytes()), deepExpected);

    StampLibrary limit("(Limit)", 1);
    limit.addNode("<< /Kids [" + limit.node(1) + "] >>");
    for (int i = 1; i < chain; ++i)
        limit.addNode("<< /Kids [" + limit.node(i + 1) + "] >>");
    limit.addNode("<< /Names [(Deepest=Read) " + limit.page(0) + "] >>");
    const std::vector<EntryView> limitExpected = {{"GeoStamps/one.pdf", "Limit", "Deepest", "Read", 0}};
    EXPECT_EQ(entriesOfFile(limit.bytes()), limitExpected);
}

// Kids shared between nodes used to be read once for every path to them:
// a library of a few kilobytes whose levels each name the next level twice
// took forever to read, its names added once a path.
TEST(StampCatalog, SharedKidsAreReadOnce) {
    StampLibrary shared("(Shared)", 1);
    const int levels = 20;
    for (int i = 0; i < levels; ++i)
        shared.addNode("<< /Kids [" + shared.node(i + 1) + " " + shared.node(i + 1) + "] >>");
    shared.addNode("<< /Names [(Shared=Once) " + shared.page(0) + "] >>");
    const std::vector<EntryView> expected = {{"GeoStamps/one.pdf", "Shared", "Shared", "Once", 0}};
    EXPECT_EQ(entriesOfFile(shared.bytes()), expected);
}

TEST(StampCatalog, ReadsTheGeneratedLibraries) {
    vt::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", VANTOREL_TEST_COMMON_DIR);
    StampCatalog catalog;
    loadStampCatalog(catalog);
    const std::vector<EntryView> expected = {
        {"GeoStamps/SurveyMarks.pdf", "Survey Marks", "Benchmark", "Bench Mark", 0},
        {"GeoStamps/SurveyMarks.pdf", "Survey Marks", "Control", "Control Point", 1},
        {"GeoStamps/SurveyMarks.pdf", "Survey Marks", "Witness", "Witness Post", 2},
        {"GeoStamps/Review/ReviewStatus.pdf", "Review Status", "Approved", "Approved", 0},
        {"GeoStamps/Review/ReviewStatus.pdf", "Review Status", "Draft", "Draft", 1},
        {"GeoStamps/Review/ReviewStatus.pdf", "Review Status", "Rejected", "Rejected", 2},
    };
    EXPECT_EQ(viewOf(catalog, VANTOREL_TEST_COMMON_DIR), expected);
}

// The only test that asks for the process-wide catalogue.
// The process-wide catalogue is read once per process, so this runs in a
// process of its own ("threadsafe" death tests start the program afresh):
// other tests of this program may have read it already.
TEST(StampCatalogDeathTest, ProcessCatalogueIsReadOnce) {
    vt::TempFolder folder("stamps");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vt::ScopedEnv env;
            env.set("VANTOREL_COMMON_DIR", folder.path());
            folder.write("GeoStamps/first.pdf", flatLibrary("First", 1, {{"One=Stamp", 0}}));
            const StampCatalog& first = getStampCatalog();
            const bool readFirst = first.size() == 1u;
            folder.write("GeoStamps/second.pdf", flatLibrary("Second", 1, {{"Two=Stamp", 0}}));
            const StampCatalog& second = getStampCatalog();
            std::exit(readFirst && &first == &second && second.size() == 1u ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
