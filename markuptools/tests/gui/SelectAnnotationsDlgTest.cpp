// The annotation-selection dialog over the three-frame page, run modally
// inside the host as the export and delete commands run it, for a command
// that records what the dialog reads and writes. Outlines are read from the
// page view's drawing log; boxes from a recording answerer.
#include "geokit/tests/GeoDocDoubles.h"
#include "host/AVPageView.h"
#include "host/PDDoc.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/exchange/SelectAnnotationsDlg.h"
#include "markuptools/filter/PinloreFilter.h"
#include "markuptools/filter/PinloreFilterDialog.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/WxTestSession.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using vantorel::orvanta::PinloreFiltering::PinloreFilter;
using vantorel::orvanta::PinloreFiltering::PinloreFilterDialog;
using vantorel::orvanta::PinloreFiltering::PinloreFilterSettings;
using viewtools_gui_test::click;
using viewtools_gui_test::pick;

// The command's own filter. With an answer, showDialog takes those
// settings as the filter dialog's OK would; without one the real filter
// dialog runs.
class ScriptedFilter : public PinloreFilter {
public:
    using PinloreFilter::PinloreFilter;
    void showDialog() override {
        ++shown;
        if (answer)
            setSettings(*answer);
        else
            PinloreFilter::showDialog();
    }
    std::optional<PinloreFilterSettings> answer;
    int shown = 0;
};

// An export or delete command as the dialog sees it.
class RecordingCommand : public SelectAnnotationsInterface {
public:
    explicit RecordingCommand(host::PDDoc document) : filter_(document) {}
    void setTypes(bool pinlores, bool second, bool all) override {
        markups = pinlores;
        this->second = second;
        allAnnotations = all;
        ++typesSet;
    }
    void setMapframe(int index) override { mapframeIndex = index; }
    int mapframe() const override { return mapframeIndex; }
    void getTypes(bool& pinlores, bool& second, bool& all) const override {
        pinlores = markups;
        second = this->second;
        all = allAnnotations;
    }
    PinloreFilter& filter() override { return filter_; }
    ScriptedFilter& scripted() { return filter_; }

    bool markups = true;
    bool second = true;
    bool allAnnotations = false;
    int mapframeIndex = 0;
    int typesSet = 0;

private:
    ScriptedFilter filter_;
};

// The user ticks or clears the check box.
void toggle(wxCheckBox* box, bool value) {
    ASSERT_TRUE(box->IsEnabled()) << box->GetLabel();
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

struct OptionsCall {
    void* window = nullptr;
    void* context = nullptr;
    int calls = 0;
};

void recordOptions(void* window, void* context) {
    auto* call = static_cast<OptionsCall*>(context);
    call->window = window;
    call->context = context;
    ++call->calls;
}

// The outline drawn in inverted lines on screen now, by its device bounds:
// a repaint wipes the view, each inverted line toggles; a segment drawn an
// even number of times is gone. Empty when no line shows; one box for all
// lines shown (the dialog outlines one map frame at a time).
std::vector<viewtools_gui_test::DeviceBox> lineOutlineShown(host::AVPageView view) {
    std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> drawn;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(view)) {
        if (record.kind == host::DrawKind::Draw)
            drawn.clear();
        if (record.kind != host::DrawKind::Line || !record.inverted)
            continue;
        std::pair<int, int> from{record.points[0].x, record.points[0].y};
        std::pair<int, int> to{record.points[1].x, record.points[1].y};
        ++drawn[{std::min(from, to), std::max(from, to)}];
    }
    std::vector<host::AVDevPoint> ends;
    for (const auto& [segment, times] : drawn) {
        if (times % 2 == 0)
            continue;
        ends.push_back({segment.first.first, segment.first.second});
        ends.push_back({segment.second.first, segment.second.second});
    }
    if (ends.empty())
        return {};
    return {viewtools_gui_test::boundsOf(ends)};
}

const char* const kKmlError = "The application is unable to generate a KML file because there is no WGS84 "
                              "transformation from the map coordinate system.";

class SelectAnnotationsDlgTest : public viewtools_gui_test::MapframeSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapframeSelectTest::SetUp());
        savedLastExport_ = preferences().kvxLastExport;
        savedExportOptions_ = preferences().twxExpOpts;
        command_ = std::make_unique<RecordingCommand>(host::pdPageDoc(vantorel::libacro::activePDPage()));
    }
    void TearDown() override {
        command_.reset();
        preferences().kvxLastExport = savedLastExport_;
        preferences().twxExpOpts = savedExportOptions_;
        MapframeSelectTest::TearDown();
    }

    // Runs the dialog as its command does; `act` plays the user while it is
    // shown and must end it. Returns run's result.
    bool run(SelectAnnotationsDlg& dialog, bool coordinateChoice, bool useWgs84,
             std::function<void(SelectAnnotationsDlg&)> act) {
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            if (&shown != &dialog) {
                ADD_FAILURE() << "another dialog was shown: " << shown.GetTitle();
                shown.EndModal(wxID_ABORT);
                return;
            }
            act(dialog);
            if (dialog.IsModal()) {
                ADD_FAILURE() << "the dialog did not end";
                dialog.EndModal(wxID_CANCEL);
            }
        });
        return dialog.run(coordinateChoice, useWgs84);
    }

    // A map frame in the page system, which has no WGS 84 shift, appended
    // to the page in memory; its index.
    int addLocalFrame() {
        vantorel::geokit::Mapframe* frame =
            page_->addMapframe(*vantorel::geokit::testing::rectangleOpts("PDF", 300, 240, 360, 300));
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_FALSE(frame->coordSys().hasWgs84Shift());
        }
        return int(page_->mapframeCount()) - 1;
    }

    std::unique_ptr<RecordingCommand> command_;

private:
    int32_t savedLastExport_ = -1;
    int32_t savedExportOptions_ = -1;
};

// Delete mode: only the types, "Modify Filter", OK and Cancel show; Cancel
// ends the run with false and leaves the command as it was.
TEST_F(SelectAnnotationsDlgTest, DeleteModeShowsOnlyTheTypesAndCancelKeepsTheCommand) {
    command_->allAnnotations = true;
    SelectAnnotationsDlg dialog(*command_, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Select Annotation Types");
    const SelectAnnotationsDlg::Controls& c = dialog.controls();
    const bool ran = run(dialog, false, false, [&](SelectAnnotationsDlg& shown) {
        const std::vector<wxWindow*> hidden = {c.coordinateBox, c.wgs84,          c.mapframe,
                                               c.warning,       c.selectMapframe, c.options};
        for (wxWindow* window : hidden)
            EXPECT_FALSE(window->IsShown()) << window->GetLabel();
        const std::vector<wxWindow*> shownWindows = {c.typesBox, c.pinlores,     c.allAnnotations,
                                                     c.ok,       c.modifyFilter, c.cancel};
        for (wxWindow* window : shownWindows)
            EXPECT_TRUE(window->IsShown()) << window->GetLabel();
        // The empty button row takes no room: OK follows the types box.
        EXPECT_LT(c.ok->GetPosition().y - (c.typesBox->GetPosition().y + c.typesBox->GetSize().y), 20);
        EXPECT_TRUE(c.pinlores->GetValue());
        EXPECT_TRUE(c.allAnnotations->GetValue());
        EXPECT_FALSE(c.modifyFilter->IsEnabled());
        click(c.cancel);
        EXPECT_FALSE(shown.IsModal());
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(command_->typesSet, 0);
}

// The radio buttons by the last export format and the preselection; OK
// reports the choice and stores the types with the second flag false.
TEST_F(SelectAnnotationsDlgTest, RadiosFollowTheLastExportFormat) {
    struct Case {
        int32_t lastExport;
        bool useWgs84;
        bool wgs84Selected;
        bool radiosEnabled;
        bool warningShown;
    };
    const Case cases[] = {
        {0, true, true, false, true},   // KML needs WGS 84: fixed, with the warning
        {0, false, false, true, false},
        {2, true, true, true, false},
        {2, false, false, true, false},
        {1, true, true, true, false},
        {-1, true, true, true, false},
    };
    preferences().twxExpOpts = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "KVX_LAST_EXPORT " << k.lastExport << ", useWgs84 " << k.useWgs84);
        preferences().kvxLastExport = k.lastExport;
        command_->second = true;
        SelectAnnotationsDlg dialog(*command_, nullptr);
        const SelectAnnotationsDlg::Controls& c = dialog.controls();
        const bool ran = run(dialog, true, k.useWgs84, [&](SelectAnnotationsDlg&) {
            EXPECT_TRUE(c.coordinateBox->IsShown());
            EXPECT_TRUE(c.selectMapframe->IsShown());
            EXPECT_FALSE(c.options->IsShown());
            EXPECT_EQ(c.wgs84->GetValue(), k.wgs84Selected);
            EXPECT_EQ(c.mapframe->GetValue(), !k.wgs84Selected);
            EXPECT_EQ(c.wgs84->IsEnabled(), k.radiosEnabled);
            EXPECT_EQ(c.mapframe->IsEnabled(), k.radiosEnabled);
            EXPECT_EQ(c.warning->IsShown(), k.warningShown);
            toggle(c.allAnnotations, true);
            click(c.ok);
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(dialog.useWgs84(), k.wgs84Selected);
        EXPECT_EQ(command_->typesSet, 1);
        command_->typesSet = 0;
        EXPECT_TRUE(command_->markups);
        EXPECT_FALSE(command_->second);
        EXPECT_TRUE(command_->allAnnotations);
        command_->allAnnotations = false;
    }
}

// A map frame in a local system cannot give WGS 84: "WGS 84" is disabled.
// When the format still needs it (a package carrying KML), OK shows the
// error box and the dialog stays open with the user's types; shapefiles
// are never refused.
TEST_F(SelectAnnotationsDlgTest, LocalFrameRefusesWgs84WhenTheFormatNeedsIt) {
    command_->mapframeIndex = addLocalFrame();
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);

    preferences().kvxLastExport = 2;
    preferences().twxExpOpts = 1;
    {
        SelectAnnotationsDlg dialog(*command_, nullptr);
        const SelectAnnotationsDlg::Controls& c = dialog.controls();
        const bool ran = run(dialog, true, true, [&](SelectAnnotationsDlg& shown) {
            EXPECT_FALSE(c.wgs84->GetValue());
            EXPECT_FALSE(c.wgs84->IsEnabled());
            EXPECT_TRUE(c.mapframe->GetValue());
            toggle(c.allAnnotations, true);
            click(c.ok);
            ASSERT_EQ(answerer.boxes().size(), 1u);
            const platform::MessageBoxRequest& box = answerer.boxes()[0];
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.text, kKmlError);
            EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
            EXPECT_EQ(box.icon, platform::BoxIcon::Information);
            EXPECT_EQ(box.parent, &shown);
            EXPECT_TRUE(shown.IsModal());
            EXPECT_TRUE(c.allAnnotations->GetValue());
            EXPECT_FALSE(c.modifyFilter->IsEnabled());
            click(c.cancel);
        });
        EXPECT_FALSE(ran);
        EXPECT_EQ(command_->typesSet, 0);
    }

    answerer.clear();
    for (auto [lastExport, options] : {std::pair{2, 0}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << "KVX_LAST_EXPORT " << lastExport << ", TWX_EXP_OPTS " << options);
        preferences().kvxLastExport = lastExport;
        preferences().twxExpOpts = options;
        SelectAnnotationsDlg dialog(*command_, nullptr);
        const bool ran = run(dialog, true, true, [&](SelectAnnotationsDlg& shown) {
            EXPECT_FALSE(shown.controls().wgs84->IsEnabled());
            click(shown.controls().ok);
        });
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog.useWgs84());
        EXPECT_TRUE(answerer.boxes().empty());
    }
}

// "Options" calls the command's procedure with the dialog's window and the
// context, keeps the user's types, and refuses WGS 84 from a local frame
// for a package carrying KML.
TEST_F(SelectAnnotationsDlgTest, OptionsCallsTheCommandAndKeepsTheTypes) {
    command_->mapframeIndex = addLocalFrame();
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    preferences().kvxLastExport = 2;
    preferences().twxExpOpts = 1;
    OptionsCall call;
    SelectAnnotationsDlg dialog(*command_, nullptr);
    dialog.setOptions(true, recordOptions, &call);
    const SelectAnnotationsDlg::Controls& c = dialog.controls();
    run(dialog, true, true, [&](SelectAnnotationsDlg& shown) {
        EXPECT_TRUE(c.options->IsShown());
        toggle(c.pinlores, false);
        click(c.options);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(call.window, shown.GetHandle());
        EXPECT_EQ(call.context, &call);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, kKmlError);
        EXPECT_FALSE(c.pinlores->GetValue());
        EXPECT_TRUE(c.mapframe->GetValue());
        click(c.cancel);
    });
    EXPECT_TRUE(dialog.useWgs84());
}

// "Modify Filter" follows "All Annotations", and after the filter dialog
// the types follow whom the filter shows: nobody clears and disables both.
TEST_F(SelectAnnotationsDlgTest, ModifyFilterFollowsAllAnnotationsAndTheFilter) {
    SelectAnnotationsDlg dialog(*command_, nullptr);
    const SelectAnnotationsDlg::Controls& c = dialog.controls();
    PinloreFilterSettings nobody;
    nobody.hideAll = true;
    PinloreFilterSettings alice;
    alice.users = {"alice"};
    ScriptedFilter& filter = command_->scripted();
    run(dialog, false, false, [&](SelectAnnotationsDlg&) {
        EXPECT_TRUE(c.modifyFilter->IsEnabled());
        toggle(c.allAnnotations, true);
        EXPECT_FALSE(c.modifyFilter->IsEnabled());
        toggle(c.allAnnotations, false);
        EXPECT_TRUE(c.modifyFilter->IsEnabled());

        filter.answer = nobody;
        click(c.modifyFilter);
        EXPECT_EQ(filter.shown, 1);
        for (wxCheckBox* box : {c.pinlores, c.allAnnotations}) {
            EXPECT_FALSE(box->GetValue()) << box->GetLabel();
            EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
        }
        filter.answer = alice;
        click(c.modifyFilter);
        EXPECT_TRUE(c.pinlores->IsEnabled());
        EXPECT_TRUE(c.allAnnotations->IsEnabled());
        EXPECT_TRUE(c.pinlores->GetValue());
        EXPECT_FALSE(c.allAnnotations->GetValue());
        click(c.ok);
    });
    EXPECT_EQ(command_->filter().getSettings().users, alice.users);
    EXPECT_TRUE(command_->markups);
    EXPECT_FALSE(command_->allAnnotations);
}

// "Select Map Frame": the selector runs with the outline off; OK outlines
// and stores the pick, Cancel outlines the previous frame again. Ending
// the dialog erases the outline.
TEST_F(SelectAnnotationsDlgTest, SelectMapFrameOutlinesThePickOrThePreviousFrame) {
    preferences().kvxLastExport = 2;
    command_->mapframeIndex = kMercatorFrame;
    {
        SelectAnnotationsDlg dialog(*command_, nullptr);
        dialog.highlightMapframe(kMercatorFrame, true);
        EXPECT_EQ(lineOutlineShown(pageView()), outlinesOfFrames({kMercatorFrame}));
        run(dialog, true, false, [&](SelectAnnotationsDlg& shown) {
            // Cancelled.
            vantorel::testing::whenModalDialogShown([&](wxDialog& selector) {
                auto* select = dynamic_cast<vantorel::viewtools::MapframeSelectDialog*>(&selector);
                ASSERT_NE(select, nullptr) << selector.GetTitle();
                click(select->panel()->cancelButton());
            });
            click(shown.controls().selectMapframe);
            EXPECT_EQ(command_->mapframeIndex, kMercatorFrame);
            EXPECT_EQ(lineOutlineShown(pageView()), outlinesOfFrames({kMercatorFrame}));

            // A pick.
            vantorel::testing::whenModalDialogShown([&](wxDialog& selector) {
                auto* select = dynamic_cast<vantorel::viewtools::MapframeSelectDialog*>(&selector);
                ASSERT_NE(select, nullptr) << selector.GetTitle();
                pick(select->panel()->listBox(), kSwissFrame);
                click(select->panel()->okButton());
            });
            click(shown.controls().selectMapframe);
            EXPECT_EQ(command_->mapframeIndex, kSwissFrame);
            EXPECT_EQ(lineOutlineShown(pageView()), outlinesOfFrames({kSwissFrame}));
            click(shown.controls().ok);
        });
        EXPECT_NE(dialog.mapframeDrawing(), nullptr);
    }
    EXPECT_TRUE(lineOutlineShown(pageView()).empty());
}

// The command's filter starts from the settings of the front document's
// filter; the filter dialog run through "Modify Filter" changes only the
// command's filter.
TEST_F(SelectAnnotationsDlgTest, CommandFilterStartsFromTheDocumentFilter) {
    using vantorel::orvanta::PinloreFiltering::PinloreFilterFactory;
    auto* controller =
        PinloreFilterFactory::instance().controllerFor(host::pdPageDoc(vantorel::libacro::activePDPage()));
    ASSERT_NE(controller, nullptr);
    PinloreFilterSettings shown;
    shown.users = {"BOB", "alice"};
    shown.after = 1000;
    shown.includeModified = true;
    controller->setSettings(shown);

    SelectAnnotationsDlg dialog(*command_, nullptr);
    const PinloreFilterSettings copied = command_->filter().getSettings();
    EXPECT_EQ(copied.users, shown.users);
    EXPECT_EQ(copied.after, shown.after);
    EXPECT_EQ(copied.includeModified, shown.includeModified);

    // The user clears every name in the filter dialog and presses OK.
    run(dialog, false, false, [&](SelectAnnotationsDlg& d) {
        vantorel::testing::whenModalDialogShown([&](wxDialog& shownDialog) {
            auto* filterDialog = dynamic_cast<PinloreFilterDialog*>(&shownDialog);
            ASSERT_NE(filterDialog, nullptr) << shownDialog.GetTitle();
            click(filterDialog->controls().clearSelection);
            click(filterDialog->controls().ok);
        });
        click(d.controls().modifyFilter);
        EXPECT_FALSE(d.controls().pinlores->IsEnabled());
        EXPECT_FALSE(d.controls().pinlores->GetValue());
        EXPECT_FALSE(d.controls().allAnnotations->IsEnabled());
        click(d.controls().cancel);
    });
    EXPECT_TRUE(command_->filter().getSettings().hideAll);
    EXPECT_FALSE(controller->getSettings().hideAll);
    EXPECT_EQ(controller->getSettings().users, shown.users);
}

} // namespace
