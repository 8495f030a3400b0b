// The map-frame selector's two dialog forms over the three-frame page, run
// modally inside the host as their callers run them: what they list, name
// and outline, how the rules and "Use as Default" act, the refusal of 3-D
// map frames and what ending the dialog leaves behind.
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/WxTestSession.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>

namespace {

using viewtools_gui_test::click;
using viewtools_gui_test::entriesOf;
using viewtools_gui_test::MapframeSelectTest;
using viewtools_gui_test::pick;
using viewtools_gui_test::projectedNameOf;
using vantorel::viewtools::MapframeSelectBase;
using vantorel::viewtools::MapframeSelectDialog;

enum Rule { kBottom = 0, kTop = 1, kLargest = 2, kView = 3, kSelected = 4 };

// The user clicks the rule button.
void chooseRule(MapframeSelectBase& panel, int rule) {
    wxRadioButton* button = panel.ruleButton(rule);
    ASSERT_NE(button, nullptr);
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(1);
    button->GetEventHandler()->ProcessEvent(event);
}

class MapframeSelectDialogTest : public MapframeSelectTest {
protected:
    // Runs the dialog modally; `act` plays the user while it is shown.
    // Returns the code the run ended with.
    int run(MapframeSelectDialog& dialog, std::function<void(MapframeSelectDialog&)> act) {
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            if (&shown != &dialog) {
                ADD_FAILURE() << "another dialog was shown";
                shown.EndModal(wxID_ABORT);
                return;
            }
            act(dialog);
            if (dialog.IsModal()) {
                ADD_FAILURE() << "the dialog did not end";
                dialog.EndModal(wxID_ABORT);
            }
        });
        return vantorel::libacro::runModalDialog(&dialog);
    }

    std::string systemNameShown(const MapframeSelectBase& panel) const {
        return panel.summaryText()->GetLabel().utf8_string();
    }
};

// "Map frame Selector" lists the page's frames by their descriptions,
// opens on the first one outlined, and follows the user's pick with the
// name gdalsrsinfo gives the frame's system, and the outline; OK returns the pick and leaves no outline and the default tool
// active.
TEST_F(MapframeSelectDialogTest, ListsNamesAndOutlinesTheFramesAndReturnsThePick) {
    // The frames' descriptions; the names gdalsrsinfo gives their systems.
    std::vector<std::string> descriptions;
    std::vector<std::string> names;
    for (int frame = 0; frame < kFrameCount; ++frame) {
        descriptions.push_back(page_->mapframe(frame).name().toStdString());
        names.push_back(projectedNameOf(page_->mapframe(frame).coordSys().toWkt().toStdString()));
    }
    ASSERT_NO_FATAL_FAILURE(activateGeoTool());

    MapframeSelectDialog dialog(nullptr, wxDefaultPosition, wxDefaultSize);
    MapframeSelectBase& panel = *dialog.panel();
    EXPECT_EQ(panel.selectedIndex(), -1);
    EXPECT_EQ(dialog.GetTitle(), "Map frame Selector");
    EXPECT_EQ(panel.ruleButton(0), nullptr);
    EXPECT_EQ(panel.closeButton(), nullptr);
    ASSERT_NE(wxWindow::FindWindowByName("ID_MapframeListBox", &dialog), nullptr);
    ASSERT_NE(wxWindow::FindWindowByName("ID_CSStaticText", &dialog), nullptr);

    const int code = run(dialog, [&](MapframeSelectDialog& shown) {
        MapframeSelectBase& p = *shown.panel();
        EXPECT_EQ(entriesOf(p.listBox()), descriptions);
        EXPECT_TRUE(p.listBox()->IsEnabled());
        EXPECT_EQ(p.selectedIndex(), 0);
        EXPECT_EQ(systemNameShown(p), names[0]);
        EXPECT_EQ(outlinesShown(), outlinesOfFrames({0}));
        for (int frame : {2, 1}) {
            pick(p.listBox(), frame);
            EXPECT_EQ(p.selectedIndex(), frame);
            EXPECT_EQ(systemNameShown(p), names[frame]) << frame;
            EXPECT_EQ(outlinesShown(), outlinesOfFrames({frame})) << frame;
        }
        click(p.okButton());
    });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(panel.selectedIndex(), 1);
    EXPECT_EQ(panel.highlighter(), nullptr);
    EXPECT_TRUE(outlinesShown().empty());
    EXPECT_TRUE(defaultToolActive());
}

// The close box of "Map frame Selector" ends it as Cancel does, the
// outline gone.
TEST_F(MapframeSelectDialogTest, CloseBoxCancels) {
    MapframeSelectDialog dialog(nullptr, wxDefaultPosition, wxDefaultSize);
    const int code = run(dialog, [&](MapframeSelectDialog& shown) {
        EXPECT_EQ(outlinesShown(), outlinesOfFrames({0}));
        shown.Close();
    });
    EXPECT_EQ(code, wxID_CANCEL);
    EXPECT_TRUE(outlinesShown().empty());
}

// "2D Map frame Selector" opens on the preferred frame, the rule's button
// selected, the list disabled and "Use as Default" enabled; Close with the
// box unticked keeps the preference.
TEST_F(MapframeSelectDialogTest, TwoDFormOpensOnThePreferredFrame) {
    struct Case {
        int32_t preference;
        int rule;
        int frame;
    };
    const Case cases[] = {
        {-1, kLargest, kLargestFrame},
        {kSelected, kLargest, kLargestFrame},
        {kBottom, kBottom, kFrameCount - 1},
        {kTop, kTop, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        preferences().mapframeSelection = c.preference;
        MapframeSelectDialog dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "2D Map frame Selector");
        EXPECT_EQ(dialog.panel()->okButton(), nullptr);
        const int code = run(dialog, [&](MapframeSelectDialog& shown) {
            MapframeSelectBase& p = *shown.panel();
            EXPECT_EQ(p.rule(), c.rule);
            for (int rule = kBottom; rule <= kSelected; ++rule)
                EXPECT_EQ(p.ruleButton(rule)->GetValue(), rule == c.rule) << rule;
            EXPECT_FALSE(p.listBox()->IsEnabled());
            EXPECT_TRUE(p.useAsDefaultBox()->IsEnabled());
            EXPECT_FALSE(p.useAsDefaultBox()->GetValue());
            EXPECT_EQ(p.selectedIndex(), c.frame);
            EXPECT_EQ(outlinesShown(), outlinesOfFrames({c.frame}));
            click(p.closeButton());
        });
        EXPECT_EQ(code, wxID_OK);
        EXPECT_EQ(dialog.panel()->selectedIndex(), c.frame);
        EXPECT_EQ(preferences().mapframeSelection, c.preference);
        EXPECT_TRUE(outlinesShown().empty());
    }
}

// "Selected" frees the list on the largest frame and locks "Use as
// Default"; another rule selects by itself and locks the list again. The
// preference takes the rule only through Close with the box ticked, also
// when the rule was only shown, never clicked.
TEST_F(MapframeSelectDialogTest, RulesAndUseAsDefault) {
    preferences().mapframeSelection = kTop;
    {
        MapframeSelectDialog dialog(nullptr);
        const int code = run(dialog, [&](MapframeSelectDialog& shown) {
            MapframeSelectBase& p = *shown.panel();
            chooseRule(p, kSelected);
            EXPECT_TRUE(p.listBox()->IsEnabled());
            EXPECT_FALSE(p.useAsDefaultBox()->IsEnabled());
            EXPECT_EQ(p.selectedIndex(), kLargestFrame);
            EXPECT_EQ(p.rule(), kLargest);
            EXPECT_EQ(outlinesShown(), outlinesOfFrames({kLargestFrame}));
            pick(p.listBox(), kSwissFrame);
            EXPECT_EQ(outlinesShown(), outlinesOfFrames({kSwissFrame}));

            chooseRule(p, kBottom);
            EXPECT_FALSE(p.listBox()->IsEnabled());
            EXPECT_TRUE(p.useAsDefaultBox()->IsEnabled());
            EXPECT_EQ(p.selectedIndex(), kFrameCount - 1);
            EXPECT_EQ(p.rule(), kBottom);
            p.useAsDefaultBox()->SetValue(true);
            click(p.closeButton());
        });
        EXPECT_EQ(code, wxID_OK);
        EXPECT_EQ(preferences().mapframeSelection, kBottom);
    }
    preferences().mapframeSelection = -1;
    {
        // The box ticked, then the close box: nothing stored.
        MapframeSelectDialog dialog(nullptr);
        const int code = run(dialog, [&](MapframeSelectDialog& shown) {
            shown.panel()->useAsDefaultBox()->SetValue(true);
            shown.Close();
        });
        EXPECT_EQ(code, wxID_CANCEL);
        EXPECT_EQ(preferences().mapframeSelection, -1);
    }
    {
        // No rule clicked: the rule shown (Largest, for the unset
        // preference) is stored.
        MapframeSelectDialog dialog(nullptr);
        run(dialog, [&](MapframeSelectDialog& shown) {
            shown.panel()->useAsDefaultBox()->SetValue(true);
            click(shown.panel()->closeButton());
        });
        EXPECT_EQ(preferences().mapframeSelection, kLargest);
    }
}

// A 3-D frame leaves the last 2-D outline on the page and is refused by
// Close with the message box; the dialog stays open and a 2-D pick ends it.
TEST_F(MapframeSelectDialogTest, TwoDFormRefusesThreeDFrames) {
    page_->mapframe(kSwissFrame).setIs3D(true);
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    MapframeSelectDialog dialog(nullptr);
    const int code = run(dialog, [&](MapframeSelectDialog& shown) {
        MapframeSelectBase& p = *shown.panel();
        chooseRule(p, kSelected);
        pick(p.listBox(), kSwissFrame);
        EXPECT_EQ(p.selectedIndex(), kSwissFrame);
        EXPECT_EQ(outlinesShown(), outlinesOfFrames({kLargestFrame}));

        click(p.closeButton());
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, "You may choose only 2D map frames.");
        EXPECT_EQ(answerer.boxes()[0].caption, "3D Map frame selected");
        EXPECT_EQ(answerer.boxes()[0].buttons, platform::BoxButtons::Ok);
        EXPECT_EQ(answerer.boxes()[0].parent, nullptr);
        EXPECT_TRUE(shown.IsModal());
        EXPECT_TRUE(outlinesShown().empty());

        pick(p.listBox(), kUtmFrame);
        EXPECT_EQ(outlinesShown(), outlinesOfFrames({kUtmFrame}));
        click(p.closeButton());
    });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(dialog.panel()->selectedIndex(), kUtmFrame);
}

// Without a front geo page the selector lists nothing and names nothing.
TEST_F(MapframeSelectDialogTest, NoPageListsNothing) {
    host::driver::close(view_);
    MapframeSelectDialog dialog(nullptr, wxDefaultPosition, wxDefaultSize);
    const int code = run(dialog, [&](MapframeSelectDialog& shown) {
        EXPECT_EQ(shown.panel()->page(), nullptr);
        EXPECT_EQ(shown.panel()->listBox()->GetCount(), 0u);
        EXPECT_EQ(systemNameShown(*shown.panel()), "");
        click(shown.panel()->okButton());
    });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(dialog.panel()->selectedIndex(), -1);
}

} // namespace
