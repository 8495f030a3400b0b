// The inbox indicator and its tip button on a (virtual) display: the
// pictures from the build tree's install folder, the inbox folder deciding
// which one shows, the host's window table, the tip's timer and the press.
#include "guikit/HostWindowContainer.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "host/AVTools.h"
#include "host/GtkWindows.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "plugin/minidisplay/ResourceBitmap.h"
#include "plugin/minidisplay/ToolTipBitmapButton.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/image.h>
#include <wx/tipwin.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vantorel;
using plugin::MiniEMailFrame;
using plugin::ToolTipBitmapButton;

namespace {

// Compares the RGB bytes of both pictures, three per pixel, so a 16 by 16 picture compares 768
// bytes. The size test must stand before memcmp: it keeps the comparison inside both buffers. An
// invalid bitmap equals nothing, not even another invalid one, and a mask or alpha channel plays
// no part.
bool samePixels(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk())
        return false;
    const wxImage first = a.ConvertToImage();
    const wxImage second = b.ConvertToImage();
    return first.GetSize() == second.GetSize() &&
           std::memcmp(first.GetData(), second.GetData(), std::size_t(first.GetWidth()) * first.GetHeight() * 3) == 0;
}

// Takes a fresh copy of the host's table at the call and compares the handle as a bare address
// without dereferencing it, so it may also be asked about a window that is already destroyed.
bool registeredInHost(void* handle) {
    const std::vector<void*> windows = host::avWinModelessWindows();
    return std::find(windows.begin(), windows.end(), handle) != windows.end();
}

GdkDevice* screenPointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

// Takes root-window coordinates, the same ones that GetScreenRect gives for the button.
void movePointerTo(const wxPoint& point) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_device_warp(screenPointer(), gdk_display_get_default_screen(display), point.x, point.y);
    // The warp is just a queued request until the display server handles it. The sync waits for
    // that, so code that asks for the pointer's position next sees the new place.
    gdk_display_sync(display);
}

wxPoint pointerPosition() {
    wxPoint point;
    gdk_device_get_position(screenPointer(), nullptr, &point.x, &point.y);
    return point;
}

// Each test gets a host with windows, wx running, an inbox in a temporary folder and both pictures
// loaded for comparison. The inbox path travels through the user preferences, as setInbox writes
// it there and the indicator code finds it without being handed a path.
class InboxIndicator : public ::testing::Test {
protected:
    void SetUp() override {
        host::AppConfig config;
        config.windows = true;
        host::avAppInitialize(config);
        // A fatal failure inside a helper returns from the helper alone; the macro makes it end
        // SetUp as well, so that no test body runs without wx.
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        // The variables are set before setInbox and the picture loads below, which are to work
        // with the temporary folder and the test's product folder.
        env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
        env.set("XDG_DATA_HOME", folder.pathOf("data"));
        env.set("CARTELLE_DATA", VANTOREL_TEST_PRODUCT_DIR);
        inbox = folder.pathOf("inbox");
        std::filesystem::create_directories(inbox);
        setInbox(inbox);
        ASSERT_TRUE(plugin::loadResourceBitmap(MiniEMailFrame::kEmptyInboxPicture, emptyPicture));
        ASSERT_TRUE(plugin::loadResourceBitmap(MiniEMailFrame::kWaitingPackagesPicture, waitingPicture));
        // showsWaiting tells the two states apart by pixels alone, so equal pictures would make
        // its answers meaningless.
        ASSERT_FALSE(samePixels(emptyPicture, waitingPicture));
        // Stays empty when an assertion above ends SetUp early. TearDown runs even then, and its
        // check of the optional keeps it from moving the pointer to a place that was not recorded.
        pointerBefore = pointerPosition();
    }
    void TearDown() override {
        // The pointer a test moved goes back, so that it does not lie over
        // the windows of the tests after it in this process.
        if (pointerBefore)
            movePointerTo(*pointerBefore);
        // A test may have stored a lambda that refers to its own local variables. Those are gone
        // by now, even when an assertion ended the test early, so the slot must not keep the
        // lambda.
        plugin::ShellServices::instance().clear();
        setInbox("");
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
    }

    static void setInbox(const std::string& path) {
        plugin::UserPreferences::instance().setRegistryString(plugin::UserPreferences::p2pImportInboxDirectory(),
                                                              toolkit::String(path));
    }
    // Whether the indicator's button shows the waiting-packages picture
    // (false for the empty-inbox one; fails the test for anything else).
    bool showsWaiting(const MiniEMailFrame& frame) const {
        // EXPECT with a separate return, because the ASSERT macros return without a value and
        // cannot stand in a function that returns bool.
        EXPECT_NE(frame.button(), nullptr);
        if (!frame.button())
            return false;
        const wxBitmap shown = frame.button()->GetBitmapLabel();
        EXPECT_TRUE(samePixels(shown, emptyPicture) || samePixels(shown, waitingPicture));
        return samePixels(shown, waitingPicture);
    }

    vantorel::testing::TempFolder folder{"inbox-indicator"};
    // Declared after folder and so destroyed before it: the folder outlasts the object that holds
    // variables naming paths inside it.
    vantorel::testing::ScopedEnv env;
    std::string inbox;
    std::optional<wxPoint> pointerBefore;
    wxBitmap emptyPicture;
    wxBitmap waitingPicture;
};

TEST_F(InboxIndicator, FolderOfOtherFilesShowsTheEmptyPictureAndATwzSwitchesEveryIndicatorAtTheRefresh) {
    // Near misses of the .twz ending: another extension, the bare word without a dot, and .twz
    // followed by a further extension. The directory made below has the right ending but is not a
    // file.
    folder.write("inbox/package.twx", "x");
    folder.write("inbox/notes.txt", "x");
    folder.write("inbox/twz", "x");
    folder.write("inbox/old.twz.bak", "x");
    std::filesystem::create_directories(inbox + "/folder.twz");
    EXPECT_TRUE(MiniEMailFrame::inboxEmpty());

    std::unique_ptr<MiniEMailFrame> first(new MiniEMailFrame(nullptr));
    std::unique_ptr<MiniEMailFrame> second(new MiniEMailFrame(nullptr));
    // The list holds the living indicators in order of creation, and the comparison depends on
    // that order.
    EXPECT_EQ(MiniEMailFrame::indicators(), (std::vector<MiniEMailFrame*>{first.get(), second.get()}));
    EXPECT_FALSE(showsWaiting(*first));
    // Compares addresses, not pixels: the current picture is the frame's own bitmap object, not a
    // copy of it.
    EXPECT_EQ(first->currentPicture(), &first->emptyInboxPicture());

    // The upper-case name shows that the ending matches in any case. inboxEmpty looks at the
    // folder when called, while the buttons keep their picture until refreshAll.
    folder.write("inbox/A.TWZ", "x");
    EXPECT_FALSE(MiniEMailFrame::inboxEmpty());
    EXPECT_FALSE(showsWaiting(*second));  // not before the refresh
    MiniEMailFrame::refreshAll();
    EXPECT_TRUE(showsWaiting(*first));
    EXPECT_TRUE(showsWaiting(*second));
    EXPECT_EQ(second->currentPicture(), &second->waitingPackagesPicture());

    std::filesystem::remove(inbox + "/A.TWZ");
    MiniEMailFrame::refreshAll();
    EXPECT_FALSE(showsWaiting(*first));
    EXPECT_FALSE(showsWaiting(*second));

    // A new indicator starts with the folder's state.
    folder.write("inbox/b.Twz", "x");
    std::unique_ptr<MiniEMailFrame> third(new MiniEMailFrame(nullptr));
    EXPECT_TRUE(showsWaiting(*third));

    // Destroying the middle indicator takes it off the list and leaves the others in their order.
    second.reset();
    EXPECT_EQ(MiniEMailFrame::indicators(), (std::vector<MiniEMailFrame*>{first.get(), third.get()}));
}

TEST_F(InboxIndicator, MissingOrUnsetFolderCountsAsEmpty) {
    for (const std::string& path : {folder.pathOf("no-such-folder"), std::string()}) {
        SCOPED_TRACE(path);
        setInbox(path);
        EXPECT_TRUE(MiniEMailFrame::inboxEmpty());
        MiniEMailFrame frame(nullptr);
        EXPECT_FALSE(showsWaiting(frame));
    }
}

TEST_F(InboxIndicator, WithoutThePicturesTheFrameHasNoButton) {
    for (const std::optional<std::string>& install :
         {std::optional<std::string>(folder.pathOf("no-install")), std::optional<std::string>()}) {
        env.set("CARTELLE_DATA", install);
        MiniEMailFrame frame(nullptr);
        EXPECT_EQ(frame.button(), nullptr);
        EXPECT_EQ(frame.currentPicture(), nullptr);
        // With no button to act on, these calls must do nothing and must not crash; the current
        // picture stays null after them.
        frame.setTipText("tip");
        frame.setInboxState(false);
        MiniEMailFrame::refreshAll();
        EXPECT_EQ(frame.currentPicture(), nullptr);
    }
}

// The install folder is read whatever the length of its name.
TEST_F(InboxIndicator, PicturesLoadFromAnInstallFolderOfAnyLength) {
    std::string install = folder.path();
    // Each round adds 32 characters, so the path ends between 400 and 431 unless it was longer
    // already: from 40 it grows to 392, then to 424. The length comes from many short folder
    // names, since a file system limits a single name too.
    while (install.size() < 400)
        install += "/install-folder-with-a-long-name";
    std::filesystem::create_directories(install);
    std::filesystem::copy_file(std::string(VANTOREL_TEST_PRODUCT_DIR) + "/resource.zip", install + "/resource.zip");
    env.set("CARTELLE_DATA", install);
    wxBitmap picture;
    ASSERT_TRUE(plugin::loadResourceBitmap(MiniEMailFrame::kWaitingPackagesPicture, picture));
    EXPECT_TRUE(samePixels(picture, waitingPicture));
    EXPECT_FALSE(plugin::loadResourceBitmap("no-such-picture.bmp", picture));
    EXPECT_TRUE(samePixels(picture, waitingPicture));  // left as it was
}

TEST_F(InboxIndicator, RegisteredInTheHostsWindowTableWhileItExists) {
    auto* frame = new MiniEMailFrame(nullptr);
    // Kept before the delete, as the frame cannot be asked for it afterwards.
    void* handle = frame->GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(registeredInHost(handle));
    delete frame;
    EXPECT_FALSE(registeredInHost(handle));
    EXPECT_TRUE(MiniEMailFrame::indicators().empty());
}

// Floating over the page view without wx's float-on-parent: its parent, a
// container in the host's toplevel, makes it transient for that toplevel.
TEST_F(InboxIndicator, TransientForTheHostToplevelOfItsParent) {
    const std::string pdf = folder.write(
        "page.pdf", vantorel::testing::pdfText({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >>",
                                                "<< /Type /Page /Parent 2 0 R >>"},
                                               "/Root 1 0 R"));
    const host::AVDoc view = host::driver::open(pdf);
    auto* pageView = static_cast<GtkWidget*>(host::avPageViewGetNativeWindow(host::avDocGetPageView(view)));
    ASSERT_NE(pageView, nullptr);
    // A widget has a GdkWindow once it is realized, and the container below is built on that
    // window.
    ASSERT_NE(gtk_widget_get_window(pageView), nullptr);
    auto* wrapper = new vantorel::guikit::HostWindowContainer(gtk_widget_get_window(pageView));
    auto* frame = new MiniEMailFrame(wrapper);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(frame->GetHandle())),
              GTK_WINDOW(gtk_widget_get_toplevel(pageView)));
    EXPECT_FALSE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    // The frame goes first. A wx parent deletes its remaining children with itself, so deleting
    // the wrapper first would leave this pointer dangling.
    delete frame;
    delete wrapper;
}

TEST_F(InboxIndicator, PressAsksForTheReceivedPackagesDialog) {
    int shown = 0;
    plugin::ShellServices::instance().showReceivedPackages = [&] { ++shown; };
    MiniEMailFrame frame(nullptr);
    ASSERT_NE(frame.button(), nullptr);
    // A press made by hand needs the button's id and event object filled in, as a real one has.
    // ProcessWindowEvent runs the handlers before it returns, so the count can be checked at once.
    wxCommandEvent press(wxEVT_BUTTON, ToolTipBitmapButton::buttonId());
    press.SetEventObject(frame.button());
    frame.button()->ProcessWindowEvent(press);
    frame.button()->ProcessWindowEvent(press);
    EXPECT_EQ(shown, 2);

    plugin::ShellServices::instance().showReceivedPackages = nullptr;
    frame.button()->ProcessWindowEvent(press);  // an empty slot: nothing happens
    EXPECT_EQ(shown, 2);
}

TEST_F(InboxIndicator, TipOpensOnlyWhenThePointerIsStillOnTheButtonWhenTheTimerFires) {
    std::unique_ptr<MiniEMailFrame> frame(new MiniEMailFrame(nullptr));
    ToolTipBitmapButton* button = frame->button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tipText(), "Peer-to-Peer Collaboration Inbox");
    // The picture's name for screen readers and the host's window listing.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(button->GetHandle())),
                 "Peer-to-Peer Collaboration Inbox");
    frame->Move(200, 150);
    frame->Show();
    // Lets the move and the showing take effect before the button's screen rectangle is read; the
    // pointer positions below are computed from it.
    host::windowsServeEvents();
    const wxRect area = button->GetScreenRect();
    ASSERT_FALSE(area.IsEmpty());

    struct Case {
        const char* what;
        wxPoint pointerWhenFiring;
        bool tipOpens;
    };
    // The case that opens the tip comes last, because the checks after the loop need an open tip.
    // For a button at x 200 with width 24, GetRight is 223, so the pointer goes to 263 in the
    // first case and to 212 in the second.
    const Case cases[] = {
        {"pointer left the button", wxPoint(area.GetRight() + 40, area.GetBottom() + 40), false},
        {"pointer still on the button", wxPoint(area.x + area.width / 2, area.y + area.height / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is sent by hand and starts the one-shot timer; where the pointer really is
        // does not matter until the timer fires.
        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        enter.SetEventObject(button);
        button->ProcessWindowEvent(enter);
        EXPECT_TRUE(button->tipTimer().IsRunning());
        EXPECT_TRUE(button->tipTimer().IsOneShot());
        EXPECT_EQ(button->tipTimer().GetInterval(), ToolTipBitmapButton::kTipDelayMs);
        movePointerTo(c.pointerWhenFiring);
        // Fires the timer without waiting for the delay. The pointer was moved after the entry, so
        // the outcome depends on its position now.
        button->tipTimer().Notify();
        EXPECT_FALSE(button->tipTimer().IsRunning());
        EXPECT_EQ(button->tipWindow() != nullptr, c.tipOpens);
    }
    // The tip clears the button's pointer when it closes.
    ASSERT_NE(button->tipWindow(), nullptr);
    button->tipWindow()->Close();
    // Checked before events are served, so the pointer must be cleared by the closing itself and
    // not by later cleanup.
    EXPECT_EQ(button->tipWindow(), nullptr);
    host::windowsServeEvents();

    // An indicator destroyed under an open tip takes the tip with it.
    button->tipTimer().Notify();
    // No new entry was needed: the pointer still lies on the button from the last case, so firing
    // the timer opens a tip again.
    ASSERT_NE(button->tipWindow(), nullptr);
    frame.reset();
    // Serving events after the destruction gives anything left pending for the frame or its tip
    // the chance to run within this test.
    host::windowsServeEvents();
}

} // namespace
