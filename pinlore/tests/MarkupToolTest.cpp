// Activating host tools as markup tools and refusing clicks on pages with a
// 3-D map frame, with geo's shell and exported table in this process.
#include "pinlore/MarkupTool.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/tests/InProcessGeoFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/notification/ToolHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pl = vantorel::pinlore;
namespace pn = plotwise::notification;
using vantorel::libacro::AVDocManager;

// The tools' deactivate callbacks capture nothing, so the count they raise sits in a static. It
// outlives a test, which is why SetUp sets it back to 0.
int& hostDeactivations() {
    static int count = 0;
    return count;
}

// The name is a template argument, not a parameter, so that the type callback can read it without
// a capture. It must therefore be an array with static storage, as kText and kSquare are.
template <const char* Name>
host::AVTool registerHostTool() {
    host::AVToolProcs procs;
    procs.type = [](host::AVTool, void*) { return host::atomFromString(Name); };
    procs.deactivate = [](host::AVTool, void*) { ++hostDeactivations(); };
    return host::avAppRegisterTool(procs);
}
constexpr char kText[] = "TEST:Note";
constexpr char kSquare[] = "TEST:Box";

class MarkupToolTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::setAnswerer(&answerer_);
        // The hook table and the armed flag are shared by the whole process, so what an earlier
        // test left there is cleared before the map opens.
        pn::restoreDefaultToolHooks();
        pl::markupToolArmed = 0;
        hostDeactivations() = 0;
        text_ = registerHostTool<kText>();
        square_ = registerHostTool<kSquare>();
        view_ = openMap();
    }
    void TearDown() override {
        pn::restoreDefaultToolHooks();
        // The answerer is a member of the fixture and dies with it, so the platform must let go of
        // the pointer first.
        platform::setAnswerer(nullptr);
        InProcessGeoTest::TearDown();
    }
    vantorel::geokit::GeoPage& geoPage() {
        auto* page = vantorel::libacro::geoPageForPageView(AVDocManager::instance(), pageView());
        EXPECT_NE(page, nullptr);
        EXPECT_GT(page->mapframeCount(), 0u);
        return *page;
    }
    host::AVPageView pageView() const { return host::avDocGetPageView(view_); }
    // Calls pinlore's click hook directly, with no host event in between. The 3-D test expects
    // true for a refused click and false for one on a flat page.
    bool click() {
        vantorel::libacro::CursorLocation location;
        return pl::markupHooksClick(pageView(), location, 0, 1, nullptr);
    }

    platform::RecordingAnswerer answerer_;
    host::AVTool text_, square_;
    host::AVDoc view_;
};

TEST_F(MarkupToolTest, ActivationInstallsTheHooksArmsAndTakesOverTheToolsDeactivation) {
    ASSERT_TRUE(pl::activateMarkupTool(view_, kText));
    EXPECT_EQ(host::avAppGetActiveTool(), text_);
    EXPECT_FALSE(host::avAppActiveToolIsPersistent());
    EXPECT_EQ(pl::markupToolArmed, 1);
    EXPECT_EQ(pn::currentToolHooks.click, &pl::markupHooksClick);
    EXPECT_EQ(pn::currentToolHooks.cancel, &pl::markupHooksCancel);
    EXPECT_STREQ(static_cast<const char*>(pn::currentToolHooks.tag), kText);

    // The same tool again keeps geo's table: its cancel (the default tool) does not run.
    ASSERT_TRUE(pl::activateMarkupTool(view_, kText));
    EXPECT_EQ(host::avAppGetActiveTool(), text_);

    // Another markup tool: the first one's deactivation is now pinlore's,
    // which hands geo its default hooks before the new table comes.
    ASSERT_TRUE(pl::activateMarkupTool(view_, kSquare));
    EXPECT_EQ(host::avAppGetActiveTool(), square_);
    EXPECT_STREQ(static_cast<const char*>(pn::currentToolHooks.tag), kSquare);
    // Still 0 after leaving the first tool: the callback that registerHostTool gave it has been
    // replaced, not chained.
    EXPECT_EQ(hostDeactivations(), 0);

    // Leaving the second markup tool for the default one must also put back geo's default hooks,
    // again without running the tool's own callback.
    host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    EXPECT_EQ(pn::currentToolHooks.tag, pn::defaultToolHooks.tag);
    EXPECT_EQ(hostDeactivations(), 0);
    EXPECT_TRUE(answerer_.boxes().empty());
}

TEST_F(MarkupToolTest, GeosCancelRestoresTheDefaultTool) {
    ASSERT_TRUE(pl::activateMarkupTool(view_, kText));
    pn::ToolHooks other;
    other.tag = "another tool";
    // Installing a table with another tag runs the cancel of the table it replaces, here the
    // markup tool's, and that cancel makes the default tool active.
    pn::activateToolCallbacks(other);
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
}

TEST_F(MarkupToolTest, AnUnknownToolChangesNothing) {
    // SetUp registers no tool of this name. The failure must come before the active tool, the
    // hooks or the armed flag change, and it shows one message box.
    EXPECT_FALSE(pl::activateMarkupTool(view_, "Ellipse"));
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].text, "The application cannot initialize tool: Ellipse.");
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_EQ(pn::currentToolHooks.tag, pn::defaultToolHooks.tag);
    EXPECT_EQ(pl::markupToolArmed, 0);
}

TEST_F(MarkupToolTest, AClickOnAPageWithA3DMapFrameIsRefusedAndTheAnswerIsKept) {
    struct Case {
        bool is3D;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.is3D ? "3-D" : "flat");
        answerer_.clear();
        // Both rounds use the same page, and the first leaves its answer in the page's properties.
        // Without this removal the flat round would still read the 3-D answer.
        geoPage().properties().remove(pl::kPageHas3dKey);
        geoPage().mapframe(0).setIs3D(c.is3D);
        ASSERT_TRUE(pl::activateMarkupTool(view_, kText));
        EXPECT_EQ(click(), c.is3D);
        // A refused click also gives up the tool and its hooks; an accepted one leaves both in
        // place.
        EXPECT_EQ(host::avAppGetActiveTool() == text_, !c.is3D);
        EXPECT_EQ(pn::currentToolHooks.tag == pn::defaultToolHooks.tag, c.is3D);
        ASSERT_EQ(answerer_.boxes().size(), c.is3D ? 1u : 0u);
        if (c.is3D) {
            EXPECT_EQ(answerer_.boxes()[0].text, "Pinlores are not supported on 3D map frames.");
        }

        // The frame now says the opposite of what the click found. The flag must keep the earlier
        // answer: in the first round the frame turns flat and the flag stays true.
        geoPage().mapframe(0).setIs3D(!c.is3D);
        EXPECT_EQ(pl::pageHas3dFlag(geoPage()), c.is3D) << "worked out once per page";
    }
}

} // namespace
