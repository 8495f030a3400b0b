// The viewer's own Open item and the files it is given: a file the person
// chose that cannot be opened is told to them; one a program's chooser
// answered raises, for the program to report. The zoom and page items draw
// the view at once, marks included. The Close item asks first about
// unsaved changes and does what the answer says, as the end of a session
// does.

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "host/ViewerCommands.h"
#include "host/tests/PdfFixtures.h"
#include "testsupport/Command.h"
#include "testsupport/PermissionBits.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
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

// The Close item with answers given by the default asker (the window
// module's box), a document changed by an entry put into its catalog.
class ViewerCloseItem : public ViewerOpenItem {
protected:
    void TearDown() override {
        viewerSetCloseAsker({});
        viewerSetDefaultCloseAsker({});
        ViewerOpenItem::TearDown();
    }

    static void runClose() {
        const AVMenuItem close = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Close");
        ASSERT_TRUE(close);
        avMenuItemExecute(close);
        avMenuItemRelease(close);
    }

    static void change(AVDoc view) {
        const CosDoc cos = pdDocCosDoc(avDocGetPDDoc(view));
        cosDictPut(cosDocRoot(cos), "Changed", cosNewInteger(cos, false, 1));
    }

    static bool needsSave(AVDoc view) { return (pdDocFlags(avDocGetPDDoc(view)) & DocNeedsSave) != 0; }

    // The default asker answers from the queue, oldest first (Cancel when
    // it is empty), and keeps the questions.
    void answerWith(std::deque<CloseAnswer> answers) {
        queued = std::move(answers);
        viewerSetDefaultCloseAsker([this](const CloseQuestion& question) {
            asked.push_back(question);
            if (queued.empty())
                return CloseAnswer::Cancel;
            const CloseAnswer answer = queued.front();
            queued.pop_front();
            return answer;
        });
    }

    std::deque<CloseAnswer> queued;
    std::vector<CloseQuestion> asked;
};

TEST_F(ViewerCloseItem, EachAnswerDoesWhatItSays) {
    struct Case {
        CloseAnswer answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {{CloseAnswer::Save, true, true},
                          {CloseAnswer::DontSave, true, false},
                          {CloseAnswer::Cancel, false, false}};
    for (const Case& c : cases) {
        const std::string name = std::string("close-") + closeAnswerName(c.answer)[0] + ".pdf";
        SCOPED_TRACE(name);
        const std::string path = hosttest::writePagesPdf(name, 1);
        const std::string original = vantorel::testing::readFile(path);
        const AVDoc view = driver::open(path);
        change(view);
        asked.clear();
        answerWith({c.answer});
        runClose();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].view, view);
        EXPECT_EQ(asked[0].fileName, name);
        EXPECT_EQ(asked[0].text, "Do you want to save the changes to " + name + " before closing?");
        EXPECT_EQ(avDocIsOpen(view), !c.closes);
        if (avDocIsOpen(view)) {
            EXPECT_TRUE(needsSave(view));
        }
        if (!c.saved) {
            EXPECT_EQ(vantorel::testing::readFile(path), original);
            continue;
        }
        const PDDoc saved = hosttest::openDoc(path);
        EXPECT_TRUE(cosDictKnown(cosDocRoot(pdDocCosDoc(saved)), "Changed"));
        pdDocClose(saved);
    }
}

// Nothing to lose, nothing asked: a document without unsaved changes, and
// one that another view still shows. The program's asker, when there is
// one, is asked instead of the default one.
TEST_F(ViewerCloseItem, NoQuestionWhenNothingWouldBeLost) {
    answerWith({});
    const AVDoc clean = driver::open(hosttest::writePagesPdf("close-clean.pdf", 1));
    runClose();
    EXPECT_FALSE(avDocIsOpen(clean));

    const AVDoc first = driver::open(hosttest::writePagesPdf("close-shared.pdf", 1));
    change(first);
    const AVDoc second = avDocOpenFromPDDoc(avDocGetPDDoc(first));
    runClose();
    EXPECT_FALSE(avDocIsOpen(second));
    EXPECT_TRUE(asked.empty());

    std::vector<std::string> programAsked;
    viewerSetCloseAsker([&](const CloseQuestion& question) {
        programAsked.push_back(question.fileName);
        return CloseAnswer::DontSave;
    });
    runClose();
    EXPECT_FALSE(avDocIsOpen(first));
    EXPECT_EQ(programAsked, std::vector<std::string>{"close-shared.pdf"});
    EXPECT_TRUE(asked.empty());
}

// The file's folder refuses the save: the person is told, the view stays
// open with its changes and the file as it was, and nothing is left in the
// folder. Without a teller the failure raises, the view open as well.
TEST_F(ViewerCloseItem, ASaveThatFailsKeepsTheViewOpen) {
    const std::string folder = hosttest::scratchPath("close-locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = hosttest::writePagesPdf("close-locked/map.pdf", 1);
    const std::string original = vantorel::testing::readFile(path);
    const AVDoc view = driver::open(path);
    change(view);
    viewerSetDefaultFailureTeller([&](const std::string& message) { told.push_back(message); });
    answerWith({CloseAnswer::Save, CloseAnswer::Save});
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
        const vantorel::testing::PermissionBitsApply bitsHold;
        runClose();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("The file map.pdf could not be saved, so it stays open."), std::string::npos)
            << told[0];
        EXPECT_TRUE(avDocIsOpen(view));
        EXPECT_TRUE(needsSave(view));

        viewerSetDefaultFailureTeller({});
        EXPECT_THROW(runClose(), Error);
        EXPECT_TRUE(avDocIsOpen(view));
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(vantorel::testing::readFile(path), original);
    EXPECT_EQ(vantorel::testing::runCommand("ls -A " + vantorel::testing::shellQuoted(folder)).output, "map.pdf\n");
}

// Before the session ends: the changed views are asked about in the order
// they were opened, until the person keeps one; the views after it are
// not asked and stay open, and so do those without changes.
TEST_F(ViewerCloseItem, TheEndOfASessionAsksEachChangedViewUntilOneIsKept) {
    std::vector<AVDoc> views;
    for (const char* name : {"end-a.pdf", "end-b.pdf", "end-c.pdf", "end-d.pdf"})
        views.push_back(driver::open(hosttest::writePagesPdf(name, 1)));
    for (const int changed : {0, 2, 3})
        change(views[changed]);
    answerWith({CloseAnswer::DontSave, CloseAnswer::Cancel});
    EXPECT_FALSE(viewerCloseUnsavedViews());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].view, views[0]);
    EXPECT_EQ(asked[1].view, views[2]);
    EXPECT_EQ(avAppGetDocs(), (std::vector<AVDoc>{views[1], views[2], views[3]}));

    answerWith({CloseAnswer::Save, CloseAnswer::DontSave});
    EXPECT_TRUE(viewerCloseUnsavedViews());
    EXPECT_EQ(avAppGetDocs(), std::vector<AVDoc>{views[1]});
    const PDDoc saved = hosttest::openDoc(hosttest::scratchPath("end-c.pdf"));
    EXPECT_TRUE(cosDictKnown(cosDocRoot(pdDocCosDoc(saved)), "Changed"));
    pdDocClose(saved);
}

} // namespace
} // namespace host
