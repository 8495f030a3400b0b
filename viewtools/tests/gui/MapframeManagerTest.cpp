// The map-frame manager window as the shell's menu item opens it (through
// its procedures and the geo module's service slots): over the three-frame
// page and over a plain page without map frames, one window at a time, New
// handing the page to the registration window the installed factory makes,
// and every way the window ends releasing the panel.
#include "host/AVTools.h"
#include "host/Driver.h"
#include "plugin/menus/MenuProcedures.h"
#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/MapframeManager.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"
#include "viewtools/tests/gui/RecordingRegistrationWindow.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using viewtools_gui_test::click;
using viewtools_gui_test::entriesOf;
using viewtools_gui_test::MapframeSelectTest;
using viewtools_gui_test::pick;
using viewtools_gui_test::RecordingRegistrationWindow;
using viewtools_gui_test::windowClosed;
using vantorel::viewtools::MapframeManagerWindow;
using vantorel::viewtools::openMapframeManagerWindow;
namespace procs = vantorel::libacro::procs;

const wxString kManagerTitle = "Map frame Manager";

// How often the host's window table holds the native window.
long modelessCount(void* handle) {
    const std::vector<void*> windows = host::avWinModelessWindows();
    return std::count(windows.begin(), windows.end(), handle);
}

// The manager windows wx still keeps (not scheduled to go).
int managerWindowsAlive() {
    int count = 0;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext()) {
        // Frames only: the host windows' adopted containers have no title to ask.
        auto* window = dynamic_cast<wxFrame*>(node->GetData());
        count += window && window->GetTitle() == kManagerTitle && !wxTheApp->IsScheduledForDestruction(window);
    }
    return count;
}

// A page without map frames: the blank page the plug-in ships.
std::string blankPdf() { return std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo/blank.pdf"; }

class MapframeManagerWindowTest : public MapframeSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapframeSelectTest::SetUp());
        viewtools_gui_test::installRecordingRegistrationWindows(&made_, &madeCount_);
    }
    void TearDown() override {
        if (MapframeManagerWindow* open = openMapframeManagerWindow())
            open->Destroy();
        vantorel::viewtools::clearGeoRegistrationWindowFactory();
        host::windowsServeEvents();
        MapframeSelectTest::TearDown();
    }

    // The user chooses the menu item; the window it opened (or raised).
    static MapframeManagerWindow* chooseMenuItem() {
        EXPECT_TRUE(procs::mapframeManagerEnabled(nullptr));
        procs::mapframeManagerExecute(nullptr);
        return openMapframeManagerWindow();
    }
    std::vector<std::string> frameNames() const {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < page_->mapframeCount(); ++i)
            names.push_back(page_->mapframe(i).name().toStdString());
        return names;
    }

    RecordingRegistrationWindow* made_ = nullptr;
    int madeCount_ = 0;
};

// The window lists the front page's frames in the managing form, outlines
// the first, is registered with the host; choosing the item again raises
// the same window.
TEST_F(MapframeManagerWindowTest, OpensOneManagingWindowOverTheFrontPage) {
    MapframeManagerWindow* window = chooseMenuItem();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), kManagerTitle);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(modelessCount(window->GetHandle()), 1);
    vantorel::viewtools::MapframeSelectBase* panel = window->panel();
    EXPECT_EQ(panel->options(), vantorel::viewtools::mapframe_select::kManageFrames);
    EXPECT_EQ(panel->page(), page_);
    EXPECT_EQ(entriesOf(panel->listBox()), frameNames());
    EXPECT_NE(panel->closeButton(), nullptr);
    EXPECT_EQ(panel->okButton(), nullptr);
    for (wxButton* button : {panel->newButton(), panel->modifyButton(), panel->deleteButton()})
        EXPECT_TRUE(button->IsEnabled()) << button->GetLabel();
    EXPECT_EQ(outlinesShown(), outlinesOfFrames({0}));

    window->Hide();
    EXPECT_EQ(chooseMenuItem(), window);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(managerWindowsAlive(), 1);
    EXPECT_EQ(madeCount_, 0);
}

// Close, the close box, saving the document, deleting its page, another
// page or document coming to the front and closing the document each end
// the window: it leaves the host's table, the outline goes, the default tool
// is active and the next choice of the item makes a new window.
TEST_F(MapframeManagerWindowTest, EveryWayOfEndingReleasesThePanel) {
    const std::string savedCopy = folder().pathOf("manager-saved.pdf");
    struct Case {
        const char* way;
        std::function<void(MapframeManagerWindow*)> end;
        bool viewStays;
        // Puts the three-frame page in front again for the next case.
        std::function<void()> after = nullptr;
    };
    host::AVDoc plain;
    const Case cases[] = {
        {"Close", [](MapframeManagerWindow* w) { click(w->panel()->closeButton()); }, true},
        {"close box", [](MapframeManagerWindow* w) { w->Close(); }, true},
        {"save", [&](MapframeManagerWindow*) { host::driver::saveAs(view_, savedCopy); }, true},
        {"its page deleted",
         [&](MapframeManagerWindow*) {
             // A copy of the page follows it, so that the view goes on
             // showing the three frames.
             host::driver::insertPages(view_, 0, threeFramePath(), 0, 0);
             host::driver::deletePages(view_, 0, 0);
         },
         false},
        {"another page in front",
         [&](MapframeManagerWindow*) {
             host::driver::insertPages(view_, 0, threeFramePath(), 0, 0);
             host::driver::goToPage(view_, 1);
             host::driver::draw(view_);
             wxTheApp->ProcessPendingEvents();
         },
         true},
        {"another document in front",
         [&](MapframeManagerWindow*) {
             plain = openMap(blankPdf());
             wxTheApp->ProcessPendingEvents();
         },
         false,
         [&] {
             host::driver::close(plain);
             host::driver::activate(view_);
             host::driver::draw(view_);
         }},
        {"document closes", [&](MapframeManagerWindow*) { host::driver::close(view_); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_NO_FATAL_FAILURE(activateGeoTool());
        MapframeManagerWindow* window = chooseMenuItem();
        ASSERT_NE(window, nullptr);
        pick(window->panel()->listBox(), 1);
        ASSERT_EQ(outlinesShown(), outlinesOfFrames({1}));
        void* const handle = window->GetHandle();
        const wxWeakRef<wxFrame> weak(window);

        c.end(window);
        EXPECT_EQ(openMapframeManagerWindow(), nullptr);
        EXPECT_TRUE(windowClosed(weak.get()));
        EXPECT_EQ(modelessCount(handle), 0);
        EXPECT_TRUE(defaultToolActive());
        if (c.viewStays) {
            EXPECT_TRUE(outlinesShown().empty());
        }
        host::windowsServeEvents();
        EXPECT_EQ(managerWindowsAlive(), 0);
        if (c.after)
            c.after();
    }
}

// New hides the manager behind the registration window the installed
// factory makes under the panel; choosing the item meanwhile makes no
// second manager and leaves the registration as it is. OK shows the manager again;
// a document closing during a second New ends both windows.
TEST_F(MapframeManagerWindowTest, NewOpensTheRegistrationWindowThroughTheFactory) {
    MapframeManagerWindow* window = chooseMenuItem();
    ASSERT_NE(window, nullptr);
    click(window->panel()->newButton());
    ASSERT_NE(made_, nullptr);
    EXPECT_EQ(made_->parentAtStart, window->panel());
    EXPECT_EQ(made_->link, window->panel());
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(modelessCount(made_->GetHandle()), 1);

    // The registration window in front, then hidden behind a window of its
    // own: choosing the item leaves each as it is.
    for (const bool shown : {true, false}) {
        made_->Show(shown);
        EXPECT_EQ(chooseMenuItem(), window);
        EXPECT_EQ(made_->IsShown(), shown);
        EXPECT_FALSE(window->IsShown());
    }
    EXPECT_EQ(madeCount_, 1);
    EXPECT_EQ(managerWindowsAlive(), 1);

    made_->end(wxID_OK);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->panel()->registrationDialog(), nullptr);
    EXPECT_EQ(entriesOf(window->panel()->listBox()), frameNames());

    click(window->panel()->newButton());
    ASSERT_EQ(madeCount_, 2);
    const wxWeakRef<wxFrame> registration(made_);
    host::driver::close(view_);
    EXPECT_EQ(openMapframeManagerWindow(), nullptr);
    EXPECT_TRUE(windowClosed(registration.get()));
    EXPECT_TRUE(defaultToolActive());
}

// A plain page (no map frame) can be georegistered: the item is enabled,
// the manager lists nothing, offers New only and New opens the
// registration window. Without a document the item is disabled and does
// nothing.
TEST_F(MapframeManagerWindowTest, APlainPageIsManagedToo) {
    const host::AVDoc plain = openMap(blankPdf());
    ASSERT_EQ(host::avAppGetActiveDoc(), plain);
    MapframeManagerWindow* window = chooseMenuItem();
    ASSERT_NE(window, nullptr);
    vantorel::viewtools::MapframeSelectBase* panel = window->panel();
    ASSERT_NE(panel->page(), nullptr);
    EXPECT_EQ(panel->page()->mapframeCount(), 0u);
    EXPECT_EQ(panel->listBox()->GetCount(), 0u);
    EXPECT_TRUE(panel->newButton()->IsEnabled());
    EXPECT_FALSE(panel->modifyButton()->IsEnabled());
    EXPECT_FALSE(panel->deleteButton()->IsEnabled());
    click(panel->newButton());
    EXPECT_EQ(madeCount_, 1);
    EXPECT_FALSE(window->IsShown());

    for (host::AVDoc view : host::avAppGetDocs())
        host::driver::close(view);
    EXPECT_EQ(openMapframeManagerWindow(), nullptr);
    EXPECT_FALSE(procs::mapframeManagerEnabled(nullptr));
    procs::mapframeManagerExecute(nullptr);
    EXPECT_EQ(openMapframeManagerWindow(), nullptr);
}

// New cancelled on a plain page: the manager comes back by itself, still
// the one open window, registered with the host, listing nothing and ready
// for another New.
TEST_F(MapframeManagerWindowTest, ACancelledNewOnAPlainPageShowsTheManagerAgain) {
    openMap(blankPdf());
    MapframeManagerWindow* window = chooseMenuItem();
    ASSERT_NE(window, nullptr);
    void* const handle = window->GetHandle();
    click(window->panel()->newButton());
    ASSERT_NE(made_, nullptr);
    ASSERT_FALSE(window->IsShown());

    made_->end(wxID_CANCEL);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(openMapframeManagerWindow(), window);
    EXPECT_EQ(modelessCount(handle), 1);
    EXPECT_EQ(window->panel()->registrationDialog(), nullptr);
    EXPECT_EQ(window->panel()->listBox()->GetCount(), 0u);
    EXPECT_TRUE(window->panel()->newButton()->IsEnabled());
    EXPECT_TRUE(defaultToolActive());
    host::windowsServeEvents();
    EXPECT_EQ(managerWindowsAlive(), 1);

    click(window->panel()->newButton());
    EXPECT_EQ(madeCount_, 2);
    EXPECT_FALSE(window->IsShown());
}

} // namespace
