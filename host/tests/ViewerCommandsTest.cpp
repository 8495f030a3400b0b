// The viewer's own Open item and the files it is given: a file the person
// chose that cannot be opened is told to them; one a program's chooser
// answered raises, for the program to report. The zoom and page items draw
// the view at once, marks included.

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/ViewerCommands.h"
#include "host/tests/PdfFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

class ViewerOpenItem : public ::testing::Test {
protected:
    void SetUp() override { avAppInitialize(AppConfig{}); }
    void TearDown() override {
        viewerSetFileChooser({});
        viewerSetDefaultFileChooser({});
        viewerSetDefaultFailureTeller({});
        for (const AVDoc view : avAppGetDocs())
            avDocClose(view);
        avAppInitialize(AppConfig{});
    }

    static void runOpen() {
        const AVMenuItem open = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Open");
        ASSERT_TRUE(open);
        avMenuItemExecute(open);
        avMenuItemRelease(open);
    }

    static std::string notAPdf() {
        const std::string path = hosttest::scratchPath("not-a-pdf.pdf");
        std::ofstream(path) << "this is no PDF\n";
        return path;
    }

    std::vector<std::string> told;
};

TEST_F(ViewerOpenItem, AFileThePersonChoseThatCannotBeOpenedIsToldToThem) {
    const std::string path = notAPdf();
    viewerSetDefaultFileChooser([&](const FileRequest&) { return std::optional<std::string>(path); });
    viewerSetDefaultFailureTeller([&](const std::string& message) { told.push_back(message); });
    EXPECT_NO_THROW(runOpen());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("The file " + path + " could not be opened."), std::string::npos) << told[0];
    EXPECT_TRUE(avAppGetDocs().empty());

    // A readable file chosen the same way opens.
    const std::string good = hosttest::writePagesPdf("viewer-open.pdf", 2);
    viewerSetDefaultFileChooser([&](const FileRequest&) { return std::optional<std::string>(good); });
    runOpen();
    EXPECT_EQ(avAppGetDocs().size(), 1u);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(ViewerOpenItem, AFileAProgramsChooserAnsweredRaisesForTheProgram) {
    const std::string path = notAPdf();
    viewerSetFileChooser([&](const FileRequest&) { return std::optional<std::string>(path); });
    viewerSetDefaultFailureTeller([&](const std::string& message) { told.push_back(message); });
    EXPECT_THROW(runOpen(), Error);
    EXPECT_TRUE(told.empty());
}

// A zoom or page change draws the front view before the item returns: the
// drawing procedures put their marks on the new view, and nothing is left
// invalid.
TEST_F(ViewerOpenItem, ZoomAndPageItemsDrawTheViewAtOnce) {
    const AVDoc view = driver::open(hosttest::writePagesPdf("viewer-items.pdf", 2));
    int drawn = 0;
    const AVDrawProc countDraws = [](AVPageView, const AVDevRect&, void* count) { ++*static_cast<int*>(count); };
    avAppRegisterForPageViewDrawing(countDraws, &drawn);
    for (const char* name : {"ZoomIn", "ZoomOut", "NextPage", "PrevPage"}) {
        drawn = 0;
        const AVMenuItem item = avMenubarAcquireMenuItemByName(avAppGetMenubar(), name);
        ASSERT_TRUE(item) << name;
        avMenuItemExecute(item);
        avMenuItemRelease(item);
        EXPECT_EQ(drawn, 1) << name;
        EXPECT_FALSE(avPageViewHasInvalidRegion(avDocGetPageView(view))) << name;
    }
    avAppUnregisterForPageViewDrawing(countDraws, &drawn);
}

} // namespace
} // namespace host
