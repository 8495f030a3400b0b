// The save-file request's filter text, preselected type and answer, asked
// through the dialog seam's recording answerer.
#include "markuptools/exchange/FileChooser.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/RecordingAnswerer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using vantorel::markuptools::FileChooser;

namespace {

// One row's arguments for addFilter. The pointers refer to string literals in the case table, so
// nothing here needs freeing.
struct ChooserType {
    const char* extension;
    const char* description;
    bool isDefault;
};

// Stands for a user who confirmed the dialog with one path. The filter index counts from zero, so
// 1 means the second type in the wildcard.
platform::FileDialogAnswer chosen(const std::string& path, int filterIndex) {
    platform::FileDialogAnswer answer;
    answer.accepted = true;
    answer.paths = {path};
    answer.filterIndex = filterIndex;
    return answer;
}

} // namespace

// No answer is queued here, so show() ends as a cancel, but the request is still recorded and can
// be examined. The wildcard alternates labels and patterns between bars; with two defaults at
// positions 0 and 1 the expected preselection is 1.
TEST(FileChooser, WildcardAndPreselectedTypeFollowTheTypeList) {
    const struct {
        const char* name;
        std::vector<ChooserType> types;
        std::string wildcard;
        int filterIndex;
        int filterCount;
    } cases[] = {
        {"two types, the first the default",
         {{"kml", "KML File", true}, {"shm", "Shape Files", false}},
         "KML File (*.kml)|*.kml|Shape Files (*.shm)|*.shm", 0, 2},
        {"no types", {}, "All Files|*.*", 0, 0},
        {"two defaults: the later wins",
         {{"kml", "KML File", true}, {"shm", "Shape Files", true}},
         "KML File (*.kml)|*.kml|Shape Files (*.shm)|*.shm", 1, 2},
        {"one type without a default", {{"pdf", "PDF File", false}}, "PDF File (*.pdf)|*.pdf", 0, 1},
        {"UTF-8 descriptions pass unchanged", {{"vcf", "Fichier de données", true}},
         "Fichier de données (*.vcf)|*.vcf", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingAnswerer answerer;
        // Declared after the answerer, so it is destroyed before the object it refers to.
        const platform::ScopedAnswerer scope(answerer);
        FileChooser chooser;
        for (const ChooserType& type : c.types)
            chooser.addFilter(type.extension, type.description, type.isDefault);
        // The two titles are joined rather than the second replacing the first: "Export" and "..."
        // are asked for as "Export...".
        chooser.setTitle("Export");
        chooser.setTitle("...");
        chooser.setDirectory("/tmp/maps");
        EXPECT_FALSE(chooser.show());
        // Fatal on a mismatch, because the next line indexes the first request.
        ASSERT_EQ(answerer.fileDialogs().size(), 1u);
        const platform::FileDialogRequest& asked = answerer.fileDialogs()[0];
        EXPECT_EQ(asked.filter, c.wildcard);
        EXPECT_EQ(asked.filterIndex, c.filterIndex);
        EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
        EXPECT_TRUE(asked.confirmOverwrite);
        EXPECT_EQ(asked.title, "Export...");
        EXPECT_EQ(asked.folder, "/tmp/maps");
        EXPECT_EQ(asked.fileName, "");
        // With no types the wildcard still offers "All Files", yet the count stays 0.
        EXPECT_EQ(chooser.filterCount(), c.filterCount);
    }
}

TEST(FileChooser, OkGivesThePathAndTypeCancelLeavesThem) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scope(answerer);
    FileChooser chooser;
    chooser.addFilter("kml", "KML File", true);
    chooser.addFilter("shm", "Shape Files", false);
    // Three lines for a type: extension, description and a 1 or 0 for the default, the last one
    // also ending in a newline.
    EXPECT_EQ(chooser.filters(), "kml\nKML File\n1\nshm\nShape Files\n0\n");

    // Cancel first: nothing chosen yet.
    EXPECT_FALSE(chooser.show());
    EXPECT_TRUE(chooser.path().isEmpty());
    EXPECT_EQ(chooser.chosenFilter(), 0);

    // The space, the ampersand and the accented letter must come back from path() unchanged.
    answerer.queueFileAnswer(chosen("/tmp/out/é & co.shm", 1));
    EXPECT_TRUE(chooser.show());
    EXPECT_EQ(chooser.path(), "/tmp/out/é & co.shm");
    EXPECT_EQ(chooser.chosenFilter(), 1);

    // A later Cancel keeps the earlier answer.
    EXPECT_FALSE(chooser.show());
    EXPECT_EQ(chooser.path(), "/tmp/out/é & co.shm");
    EXPECT_EQ(chooser.chosenFilter(), 1);
}

// A name typed with another type's extension, in any letter case, is in that
// type whatever filter was left selected; a name without one of the types'
// extensions keeps the filter's type.
TEST(FileChooser, TheChosenNamesExtensionDecidesItsType) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scope(answerer);
    FileChooser chooser;
    chooser.addFilter("kml", "KML File", false);
    chooser.addFilter("shm", "Shape Files", false);
    chooser.addFilter("twz", "Package", true);
    // The filter is the index the dialog reports, the type the index expected after looking at the
    // name. "/tmp/exp.KML" with filter 2 gives type 0. A dot in a folder name does not count, so
    // "/tmp/a.kml/exp" keeps filter 1, and the empty extension of "/tmp/exp." keeps filter 0.
    const struct {
        const char* path;
        int filter;
        int type;
    } cases[] = {{"/tmp/exp.kml", 2, 0}, {"/tmp/exp.KML", 2, 0}, {"/tmp/exp.Shm", 0, 1}, {"/tmp/exp.twz", 0, 2},
                 {"/tmp/exp", 1, 1},     {"/tmp/exp.txt", 2, 2}, {"/tmp/a.kml/exp", 1, 1}, {"/tmp/exp.", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The same chooser serves all the cases, so a new answer has to replace the path and type
        // of the one before.
        answerer.queueFileAnswer(chosen(c.path, c.filter));
        ASSERT_TRUE(chooser.show());
        // chosenFilter() stays the dialog's own index even where chosenType() differs from it.
        EXPECT_EQ(chooser.chosenFilter(), c.filter);
        EXPECT_EQ(chooser.chosenType(), c.type);
    }
}

// Filters with several patterns each, as the import dialog offers them.
TEST(FileChooser, FilterOfExtensionReadsEveryPatternOfEachFilter) {
    // Semicolons separate the patterns of one filter; the commas belong to the label and must not
    // be read as patterns.
    const std::string wildcard = "GPX Files (*.gpx)|*.gpx|KML Files (*.kml,*.kmz)|*.kml;*.kmz|"
                                 "Packages (*.twz,*.twx,*.zip)|*.twz;*.twx;*.zip";
    // Letter case is ignored, so "/x/a.KMZ" finds filter 1 through its second pattern. The last
    // extension decides: "a.gpx.bak" gives -1, as does "gpx", which has no dot.
    const std::vector<std::pair<const char*, int>> cases = {
        {"a.gpx", 0}, {"/x/a.KMZ", 1}, {"a.kml", 1}, {"a.ZIP", 2}, {"a.twx", 2}, {"a.shp", -1}, {"gpx", -1},
        {"a.gpx.bak", -1}};
    for (const auto& [path, filter] : cases)
        EXPECT_EQ(vantorel::markuptools::filterOfExtension(wildcard, path), filter) << path;
    // The catch-all pattern names no extension, so it does not count as a match.
    EXPECT_EQ(vantorel::markuptools::filterOfExtension("All Files|*.*", "a.kml"), -1);
}
