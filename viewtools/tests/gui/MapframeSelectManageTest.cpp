// The map-frame selector panel with frame management (option 1) over the
// three-frame page, in a frame of its own: Up and Down, Delete, and New and
// Modify handing the page to a recording registration window that the test
// ends with OK or Cancel as the user would.
#include "host/AVTools.h"
#include "libacro/ViewNavigation.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/notification/PluginNotifications.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"
#include "viewtools/tests/gui/RecordingRegistrationWindow.h"

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <memory>

namespace {

using viewtools_gui_test::click;
using viewtools_gui_test::MapframeSelectTest;
using viewtools_gui_test::pick;
using viewtools_gui_test::RecordingRegistrationWindow;
using vantorel::viewtools::MapframeSelectBase;
using vantorel::toolkit::String;

class MapframeSelectManageTest : public MapframeSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapframeSelectTest::SetUp());
        viewtools_gui_test::installRecordingRegistrationWindows(&made_, &madeCount_);
        frame_ = new wxFrame(nullptr, wxID_ANY, "frames");
        panel_ = new MapframeSelectBase(frame_, vantorel::viewtools::mapframe_select::kManageFrames);
        panel_->buildControls();
        frame_->Show();
        panel_->TransferDataToWindow();
    }
    void TearDown() override {
        vantorel::viewtools::clearGeoRegistrationWindowFactory();
        if (frame_)
            frame_->Destroy();
        host::windowsServeEvents();
        MapframeSelectTest::TearDown();
    }

    // What the order now holds, as the original frame positions.
    std::vector<int> orderAsOriginalFrames() const {
        std::vector<int> frames;
        for (uint32_t i = 0; i < page_->mapframeCount(); ++i) {
            for (int original = 0; original < kFrameCount; ++original)
                if (page_->mapframe(i).uuid() == uuids_[original])
                    frames.push_back(original);
        }
        return frames;
    }
    void rememberFrames() {
        for (int i = 0; i < kFrameCount; ++i)
            uuids_.push_back(page_->mapframe(i).uuid());
    }
    // An Identify window kept where the shell keeps it.
    wxWeakRef<wxFrame> openIdentifyWindow() {
        auto* identify = new wxFrame(nullptr, wxID_ANY, "identify");
        document()->properties().put(String(plotwise::notification::kIdentifyDialogKey), identify);
        return wxWeakRef<wxFrame>(identify);
    }
    bool identifyClosed(const wxWeakRef<wxFrame>& identify) {
        const bool entryGone =
            !document()->properties().find(String(plotwise::notification::kIdentifyDialogKey));
        return entryGone && viewtools_gui_test::windowClosed(identify.get());
    }
    void selectEntry(int entry) { pick(panel_->listBox(), entry); }
    // How often the host's window table holds the registration window.
    std::string modelessState() const {
        if (!made_ || !made_->GetHandle())
            return "no window";
        const std::vector<void*> windows = host::avWinModelessWindows();
        return std::to_string(std::count(windows.begin(), windows.end(), made_->GetHandle()));
    }

    wxFrame* frame_ = nullptr;
    MapframeSelectBase* panel_ = nullptr;
    RecordingRegistrationWindow* made_ = nullptr;
    int madeCount_ = 0;
    std::vector<vantorel::toolkit::Uuid> uuids_;
};

// Up and Down follow the selection and the number of frames; Modify and
// Delete follow whether there are frames at all.
TEST_F(MapframeSelectManageTest, ButtonStatesFollowTheSelection) {
    struct Case {
        int entry;
        bool up;
        bool down;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        selectEntry(c.entry);
        EXPECT_EQ(panel_->upButton()->IsEnabled(), c.up) << c.entry;
        EXPECT_EQ(panel_->downButton()->IsEnabled(), c.down) << c.entry;
        EXPECT_TRUE(panel_->modifyButton()->IsEnabled());
        EXPECT_TRUE(panel_->deleteButton()->IsEnabled());
        EXPECT_TRUE(panel_->newButton()->IsEnabled());
    }
    page_->removeMapframeAt(2);
    page_->removeMapframeAt(1);
    panel_->refreshList();
    EXPECT_FALSE(panel_->upButton()->IsEnabled());
    EXPECT_FALSE(panel_->downButton()->IsEnabled());
    EXPECT_TRUE(panel_->modifyButton()->IsEnabled());
}

// Up on the second entry and Down on the first swap the page's first two
// frames, keep the moved frame selected and outlined, and mark the
// document modified.
TEST_F(MapframeSelectManageTest, UpAndDownReorderThePage) {
    rememberFrames();
    document()->setModified(false);
    selectEntry(1);
    click(panel_->upButton());
    EXPECT_EQ(orderAsOriginalFrames(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(panel_->selectedIndex(), 0);
    EXPECT_EQ(panel_->listBox()->GetSelection(), 0);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({1}));
    EXPECT_FALSE(panel_->upButton()->IsEnabled());
    EXPECT_TRUE(document()->modified());

    selectEntry(1);
    click(panel_->downButton());
    EXPECT_EQ(orderAsOriginalFrames(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(panel_->selectedIndex(), 2);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({0}));
    EXPECT_FALSE(panel_->downButton()->IsEnabled());
}

// Delete takes the selected frame off the page without asking and closes
// the Identify window: the follower (or the new last) is selected and
// outlined; after the only frame nothing is listed, named or outlined.
TEST_F(MapframeSelectManageTest, DeleteSelectsTheNextFrame) {
    rememberFrames();
    const wxWeakRef<wxFrame> identify = openIdentifyWindow();
    selectEntry(0);
    click(panel_->deleteButton());
    EXPECT_TRUE(identifyClosed(identify));
    EXPECT_EQ(orderAsOriginalFrames(), (std::vector<int>{1, 2}));
    EXPECT_EQ(panel_->selectedIndex(), 0);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({1}));
    EXPECT_EQ(page_->removedMapframes().count(), 1u);

    selectEntry(1);
    click(panel_->deleteButton());
    EXPECT_EQ(orderAsOriginalFrames(), (std::vector<int>{1}));
    EXPECT_EQ(panel_->listBox()->GetSelection(), 0);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({1}));

    click(panel_->deleteButton());
    EXPECT_EQ(panel_->listBox()->GetCount(), 0u);
    EXPECT_EQ(panel_->summaryText()->GetLabel(), "");
    EXPECT_FALSE(panel_->modifyButton()->IsEnabled());
    EXPECT_FALSE(panel_->deleteButton()->IsEnabled());
    EXPECT_TRUE(panel_->newButton()->IsEnabled());
    EXPECT_TRUE(outlinesShown().empty());
    vantorel::libacro::redrawPageView(pageView());
    EXPECT_TRUE(outlinesShown().empty()) << "the outline came back with a repaint";
}

// New hides the selector behind a registration window made under the
// panel, registered with the host and linked to the panel; the outline
// goes, the Identify window closes, the default tool is active and the
// displays follow the cursor. Ending it with OK brings the selector back
// at the same position, the points window closed.
TEST_F(MapframeSelectManageTest, NewThenOkListsAgainAtTheSamePosition) {
    ASSERT_NO_FATAL_FAILURE(activateGeoTool());
    vantorel::viewtools::freezeCoordinateDisplay(document());
    ASSERT_EQ(vantorel::plugin::geoToolInfoOf(document())->tracking, 0);
    const wxWeakRef<wxFrame> identify = openIdentifyWindow();
    selectEntry(1);

    click(panel_->newButton());
    ASSERT_NE(made_, nullptr);
    EXPECT_EQ(made_->parentAtStart, panel_);
    EXPECT_EQ(made_->link, panel_);
    EXPECT_EQ(panel_->registrationDialog(), made_);
    EXPECT_TRUE(made_->IsShown());
    EXPECT_FALSE(frame_->IsShown());
    EXPECT_EQ(modelessState(), "1");
    EXPECT_TRUE(identifyClosed(identify));
    EXPECT_TRUE(defaultToolActive());
    EXPECT_EQ(vantorel::plugin::geoToolInfoOf(document())->tracking, 1);
    EXPECT_TRUE(outlinesShown().empty());

    // The user ends the window while its registration points are open.
    const wxWeakRef<wxFrame> points = new wxFrame(made_, wxID_ANY, "points");
    made_->points = points.get();
    const wxWeakRef<wxFrame> registration = made_;
    void* const handle = made_->GetHandle();
    made_->end(wxID_OK);
    EXPECT_TRUE(viewtools_gui_test::windowClosed(points.get()));
    EXPECT_EQ(made_->points, nullptr);
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_TRUE(made_->detached);
    EXPECT_TRUE(viewtools_gui_test::windowClosed(registration.get()));
    EXPECT_EQ(panel_->registrationDialog(), nullptr);
    EXPECT_EQ(panel_->listBox()->GetSelection(), 1);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({1}));
    const std::vector<void*> modeless = host::avWinModelessWindows();
    EXPECT_EQ(std::count(modeless.begin(), modeless.end(), handle), 0);
}

// Modify loads the selected frame into a registration window over the
// document's window; Cancel brings the selector back on the first frame,
// outlined.
TEST_F(MapframeSelectManageTest, ModifyThenCancelSelectsTheFirstFrame) {
    const wxWeakRef<wxFrame> identify = openIdentifyWindow();
    selectEntry(2);
    click(panel_->modifyButton());
    ASSERT_NE(made_, nullptr);
    EXPECT_EQ(made_->classified, &page_->mapframe(2));
    EXPECT_NE(made_->parentAtStart, nullptr);
    EXPECT_NE(made_->parentAtStart, panel_);
    EXPECT_FALSE(frame_->IsShown());
    EXPECT_TRUE(identifyClosed(identify));
    EXPECT_TRUE(outlinesShown().empty());

    made_->end(wxID_CANCEL);
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_TRUE(made_->detached);
    EXPECT_EQ(panel_->registrationDialog(), nullptr);
    EXPECT_EQ(panel_->selectedIndex(), 0);
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({0}));
}

// A cancelled New on a page without frames releases the panel and brings
// the selector back, empty: nothing is outlined, the registration window is
// closed, and New can start again.
TEST_F(MapframeSelectManageTest, CancelledNewOnAnEmptyPageReleasesAndShowsTheSelectorAgain) {
    for (int i = 0; i < kFrameCount; ++i)
        click(panel_->deleteButton());
    ASSERT_EQ(page_->mapframeCount(), 0u);
    click(panel_->newButton());
    ASSERT_NE(made_, nullptr);
    const wxWeakRef<wxFrame> registration = made_;
    made_->end(wxID_CANCEL);
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_EQ(panel_->listBox()->GetCount(), 0u);
    EXPECT_TRUE(panel_->newButton()->IsEnabled());
    EXPECT_FALSE(panel_->modifyButton()->IsEnabled());
    EXPECT_EQ(panel_->registrationDialog(), nullptr);
    EXPECT_EQ(panel_->highlighter(), nullptr);
    EXPECT_TRUE(viewtools_gui_test::windowClosed(registration.get()));
    EXPECT_TRUE(outlinesShown().empty());
    EXPECT_TRUE(defaultToolActive());

    click(panel_->newButton());
    EXPECT_EQ(madeCount_, 2);
    EXPECT_FALSE(frame_->IsShown());
}

// Without georegistration installed New and Modify change nothing.
TEST_F(MapframeSelectManageTest, WithoutGeoregistrationNewAndModifyChangeNothing) {
    vantorel::viewtools::clearGeoRegistrationWindowFactory();
    const wxWeakRef<wxFrame> identify = openIdentifyWindow();
    selectEntry(1);
    for (wxButton* button : {panel_->newButton(), panel_->modifyButton()}) {
        click(button);
        EXPECT_TRUE(frame_->IsShown());
        EXPECT_EQ(panel_->registrationDialog(), nullptr);
        EXPECT_FALSE(identifyClosed(identify));
        EXPECT_EQ(outlinesShown(), outlinesOfFrames({1}));
    }
    EXPECT_EQ(madeCount_, 0);
    plotwise::notification::closeIdentifyWindow(document());
    EXPECT_TRUE(identifyClosed(identify));
}

} // namespace
