// The import options dialog over the three-frame page, run modally inside
// the host as the import command runs it, for an import command holding a
// store of point markups in the UTM frame's system. Boxes come from a
// recording answerer; nested selectors are answered by the test.
#include "coordsel/CoordinateSelectorDialog.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/exchange/ImportAnnotationsDlg.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportReport.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantorel::markuptools::ImportAnnotations;
using vantorel::toolkit::String;
using viewtools_gui_test::click;
namespace vt = vantorel::testing;

// The UTM frame maps its page box onto the world rectangle from (500000,
// 5000000), 10 metres a point, 2400 by 2000 metres.
constexpr double kUtmLeft = 500000;
constexpr double kUtmBottom = 5000000;
// A page x of 40 + 2000000 / 10: far beyond the 14400 square.
constexpr double kUtmFarEast = kUtmLeft + 2000000;

const char* const kWarningText =
    "Some Pinlores lie further from the page than Adobe Acrobat allows.\nNot all Pinlores will be imported.";
const char* const kNeatlineError = "Invalid selection: Current map frame does not contain a neatline.";

// A store of point markups at those easting, northing pairs, with forms of
// those ids.
std::unique_ptr<vantorel::twx::TwxStore> storeOf(const std::vector<std::pair<double, double>>& points,
                                                 const std::vector<std::string>& forms = {}) {
    auto store = std::make_unique<vantorel::twx::TwxStore>();
    for (const auto& [x, y] : points) {
        vantorel::twx::Twixie* markup = vantorel::twx::Twixie::create(store.get(), true);
        markup->setGeometry(new vantorel::twx::TwxPoint(x, y));
        store->provider().getOrCreateCollection(String("imported"))->append(markup);
    }
    for (const std::string& id : forms) {
        vantorel::twx::TwxSchema schema(String(("#" + id).c_str()));
        schema.name = String(id.c_str());
        store->addSchema(schema, false);
    }
    return store;
}

std::string label(const wxWindow* window) { return window->GetLabel().utf8_string(); }

class ImportAnnotationsDlgTest : public viewtools_gui_test::MapframeSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapframeSelectTest::SetUp());
        command_ = std::make_unique<ImportAnnotations>();
        command_->setCoordSysText(String("EPSG:32633"));
        command_->setMapframeIndex(kUtmFrame);
    }
    void TearDown() override {
        command_.reset();
        plotwise::notification::documentRegistry().clear();
        MapframeSelectTest::TearDown();
    }

    ImportAnnotationsDlg& dialog() { return *command_->optionsDialog(); }
    const ImportAnnotationsDlg::Controls& controls() { return dialog().controls(); }

    // Runs the dialog for path as the merge does; `act` plays the user and
    // must end it. Returns run's result.
    bool run(const std::string& path, std::function<void(ImportAnnotationsDlg&)> act) {
        vt::whenModalDialogShown([&](wxDialog& shown) {
            if (&shown != &dialog()) {
                ADD_FAILURE() << "another dialog was shown: " << shown.GetTitle();
                shown.EndModal(wxID_ABORT);
                return;
            }
            act(dialog());
            if (dialog().IsModal()) {
                ADD_FAILURE() << "the dialog did not end";
                dialog().EndModal(wxID_CANCEL);
            }
        });
        return dialog().run(String(path.c_str()));
    }

    // Total, included and excluded as the labels show them.
    std::vector<std::string> counts() {
        return {label(controls().total), label(controls().included), label(controls().excluded)};
    }

    void choose(int item) {
        wxChoice* choice = controls().exclusion;
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    void toggle(bool value) {
        wxCheckBox* box = controls().addForms;
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    std::unique_ptr<ImportAnnotations> command_;
};

// The dialog as built: title, boxes, counts at "0", the exclusion choice
// with "Outside Neatline" selected, "Select Map Frame" disabled, the forms
// check box checked.
TEST_F(ImportAnnotationsDlgTest, LayoutAsBuilt) {
    const ImportAnnotationsDlg::Controls& c = controls();
    EXPECT_EQ(dialog().GetTitle(), "Features");
    EXPECT_EQ(label(c.fileNameBox), "File Name");
    EXPECT_EQ(counts(), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(label(c.change), "Change");
    EXPECT_EQ(c.exclusion->GetName(), "ID_CHC_EXCLUSION");
    ASSERT_EQ(c.exclusion->GetCount(), 3u);
    EXPECT_EQ(c.exclusion->GetString(0), "Outside Neatline");
    EXPECT_EQ(c.exclusion->GetString(1), "Outside Page");
    EXPECT_EQ(c.exclusion->GetString(2), "None");
    EXPECT_EQ(c.exclusion->GetSelection(), 0);
    EXPECT_EQ(c.selectMapframe->GetName(), "ID_BTN_SELECT_MF");
    EXPECT_FALSE(c.selectMapframe->IsEnabled());
    EXPECT_EQ(label(c.addForms), "Add forms to Attach Forms list");
    EXPECT_TRUE(c.addForms->GetValue());
    EXPECT_EQ(label(c.advanced), "Advanced...");
    EXPECT_NE(dialog().FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog().FindWindow(wxID_CANCEL), nullptr);
}

// What the import left out shows under the counts, one line a kind, at its
// full size; with nothing left out no such line shows.
TEST_F(ImportAnnotationsDlgTest, WhatTheImportLeftOutShowsUnderTheCounts) {
    command_->setImportedStore(storeOf({{kUtmLeft + 100, kUtmBottom + 100}}));
    vantorel::twx::TwxImportReport report;
    report.leftOut(String("route not imported"), String("routes not imported"), 4);
    report.leftOut(String("track with joined segments"), String("tracks with joined segments"), 5);
    report.leftOut(String("route not imported"), String("routes not imported"), 12);
    struct Case {
        const char* name;
        vantorel::twx::TwxImportReport report;
        bool shown;
    };
    const Case cases[] = {{"two kinds", report, true}, {"nothing", vantorel::twx::TwxImportReport(), false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        command_->setImportReport(k.report);
        const bool ran = run("", [&](ImportAnnotationsDlg& shown) {
            wxStaticText* leftOut = controls().leftOut;
            EXPECT_EQ(leftOut->IsShown(), k.shown);
            if (k.shown) {
                EXPECT_EQ(label(leftOut), "2 routes not imported\n1 track with joined segments");
                // Below the counts, and inside the dialog at its full size.
                EXPECT_GT(leftOut->GetScreenPosition().y, controls().excluded->GetScreenPosition().y);
                EXPECT_GE(leftOut->GetSize().GetWidth(), leftOut->GetBestSize().GetWidth());
                EXPECT_GE(leftOut->GetSize().GetHeight(), leftOut->GetBestSize().GetHeight());
            }
            click(static_cast<wxButton*>(shown.FindWindow(wxID_OK)));
        });
        EXPECT_TRUE(ran);
    }
}

// Counts by exclusion mode and map frame. Each coordinate enters the test
// easting first: stored northing first, a swapped point would lie some
// 4500 km away. Mode "None" with a markup beyond the page square, or one
// without a geometry (a record of a table of null shapes), warns when run
// counts, saying which; a 3-D map frame includes nothing; the mode carries
// over.
TEST_F(ImportAnnotationsDlgTest, CountsFollowTheExclusionAndTheMapframe) {
    const std::vector<std::pair<double, double>> inside = {
        {kUtmLeft + 100, kUtmBottom + 100}, {kUtmLeft + 1200, kUtmBottom + 1000}, {kUtmLeft + 2300, kUtmBottom + 1900}};
    const std::string noGeometry = "1 Pinlore has no geometry and cannot be placed on the page.\n";
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        int mode;
        bool threeD;
        std::vector<std::string> shown;
        std::string warning;
        int withoutGeometry = 0;
    };
    std::vector<std::pair<double, double>> withFar = inside;
    withFar.emplace_back(kUtmFarEast, kUtmBottom);
    // A page x of 40 - 1200 / 10: off the neatline, on the page square.
    std::vector<std::pair<double, double>> withWest = inside;
    withWest.emplace_back(kUtmLeft - 1200, kUtmBottom + 1000);
    const Case cases[] = {
        {"all inside the neatline", inside, 0, false, {"3", "3", "0"}, ""},
        {"one west of the neatline", withWest, 0, false, {"4", "3", "1"}, ""},
        {"one west, outside page", withWest, 1, false, {"4", "3", "1"}, ""},
        {"one west, none", withWest, 2, false, {"4", "4", "0"}, ""},
        {"one beyond the page square", withFar, 2, false, {"4", "3", "1"}, kWarningText},
        {"a 3-D map frame", inside, 0, true, {"3", "0", "3"}, ""},
        {"two without a geometry, none", inside, 2, false, {"5", "3", "2"},
         "2 Pinlores have no geometry and cannot be placed on the page.\nNot all Pinlores will be imported.", 2},
        {"only one without a geometry, none", {}, 2, false, {"1", "0", "1"},
         noGeometry + "No Pinlores will be imported.", 1},
        {"beyond and without a geometry, none", withFar, 2, false, {"5", "3", "2"},
         "Some Pinlores lie further from the page than Adobe Acrobat allows.\n" + noGeometry +
             "Not all Pinlores will be imported.",
         1},
        {"without a geometry, outside page", inside, 1, false, {"4", "3", "1"}, "", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        page_->mapframe(kUtmFrame).setIs3D(k.threeD);
        std::unique_ptr<vantorel::twx::TwxStore> store = storeOf(k.points);
        for (int i = 0; i < k.withoutGeometry; ++i)
            store->provider().getOrCreateCollection(String("imported"))->append(
                vantorel::twx::Twixie::create(store.get(), true));
        command_->setImportedStore(std::move(store));
        command_->setExclusionMode(k.mode);
        const bool ran = run("", [&](ImportAnnotationsDlg& shown) {
            EXPECT_EQ(counts(), k.shown);
            EXPECT_EQ(controls().exclusion->GetSelection(), k.mode);
            click(static_cast<wxButton*>(shown.FindWindow(wxID_OK)));
        });
        page_->mapframe(kUtmFrame).setIs3D(false);
        EXPECT_TRUE(ran);
        EXPECT_EQ(command_->exclusionMode(), k.mode);
        ASSERT_EQ(answerer.boxes().size(), k.warning.empty() ? 0u : 1u);
        if (!k.warning.empty()) {
            EXPECT_EQ(answerer.boxes()[0].caption, "Warning");
            EXPECT_EQ(answerer.boxes()[0].text, k.warning);
            EXPECT_EQ(answerer.boxes()[0].icon, platform::BoxIcon::Warning);
            EXPECT_EQ(answerer.boxes()[0].parent, nullptr);
        }
    }
}

// Choosing filters recounts; "Outside Neatline" on a map frame without a
// neatline (or an index past the page's map frames) shows the error and
// falls back to "Outside Page".
TEST_F(ImportAnnotationsDlgTest, NeatlineChoiceNeedsANeatline) {
    std::vector<std::pair<double, double>> points = {{kUtmLeft + 100, kUtmBottom + 100}, {kUtmFarEast, kUtmBottom}};
    command_->setImportedStore(storeOf(points));
    command_->setExclusionMode(1);
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    const yanal::Polygon neatline = page_->mapframe(kUtmFrame).neatline();
    ASSERT_GT(neatline.count(), 0u);
    const bool ran = run("", [&](ImportAnnotationsDlg& shown) {
        EXPECT_EQ(counts(), (std::vector<std::string>{"2", "1", "1"}));
        choose(2);
        EXPECT_EQ(command_->exclusionMode(), 2);
        EXPECT_EQ(counts(), (std::vector<std::string>{"2", "1", "1"}));
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].caption, "Warning");
        answerer.clear();

        choose(0);
        EXPECT_EQ(command_->exclusionMode(), 0);
        EXPECT_TRUE(answerer.boxes().empty());

        for (int index : {kUtmFrame, 7}) {
            SCOPED_TRACE(index);
            page_->mapframe(kUtmFrame).setNeatline(yanal::Polygon());
            command_->setMapframeIndex(index);
            choose(0);
            ASSERT_EQ(answerer.boxes().size(), 1u);
            EXPECT_EQ(answerer.boxes()[0].caption, "Error");
            EXPECT_EQ(answerer.boxes()[0].text, kNeatlineError);
            EXPECT_EQ(answerer.boxes()[0].buttons, platform::BoxButtons::Ok);
            EXPECT_EQ(controls().exclusion->GetSelection(), 1);
            EXPECT_EQ(command_->exclusionMode(), 1);
            answerer.clear();
        }
        click(static_cast<wxButton*>(shown.FindWindow(wxID_CANCEL)));
    });
    page_->mapframe(kUtmFrame).setNeatline(neatline);
    EXPECT_FALSE(ran);
}

// "Select Map Frame" is enabled only with two 2-D map frames or more.
TEST_F(ImportAnnotationsDlgTest, MapframeSelectionNeedsTwoTwoDFrames) {
    command_->setImportedStore(storeOf({}));
    const std::pair<std::vector<int>, bool> cases[] = {{{}, true}, {{kSwissFrame}, true},
                                                       {{kSwissFrame, kMercatorFrame}, false}};
    for (const auto& [threeD, enabled] : cases) {
        SCOPED_TRACE(threeD.size());
        ImportAnnotationsDlg fresh(nullptr, command_.get(), nullptr);
        for (int frame : threeD)
            page_->mapframe(frame).setIs3D(true);
        vt::whenModalDialogShown([&](wxDialog& shown) {
            EXPECT_EQ(fresh.controls().selectMapframe->IsEnabled(), enabled);
            shown.EndModal(wxID_CANCEL);
        });
        EXPECT_FALSE(fresh.run(String("")));
        for (int frame : threeD)
            page_->mapframe(frame).setIs3D(false);
    }
}

// "Change": a cancelled selector changes nothing; a system far from the
// map recounts to Included "0" and its name shows. OK with "WGS 84" marks
// the document's registry entry; another system clears the mark.
TEST_F(ImportAnnotationsDlgTest, ChangingTheSystemRecountsAndOkRecordsWgs84) {
    command_->setImportedStore(storeOf({{kUtmLeft + 100, kUtmBottom + 100}, {kUtmLeft + 200, kUtmBottom + 200}}));
    command_->setExclusionMode(1);
    plotwise::notification::documentRegistry()[view_] = {};
    const std::string wgs84 = vt::gdalWkt1("EPSG:4326", false);
    const auto answerSelector = [](const std::string& wkt) {
        vt::whenModalDialogShown([wkt](wxDialog& shown) {
            auto* selector = dynamic_cast<vantorel::coordsel::CoordinateSelectorDialog*>(&shown);
            ASSERT_NE(selector, nullptr) << shown.GetTitle();
            if (wkt.empty()) {
                shown.EndModal(wxID_CANCEL);
                return;
            }
            selector->SetCoordinateSystem(wxEmptyString, wxString::FromUTF8(wkt));
            shown.EndModal(wxID_OK);
        });
    };
    bool ran = run("", [&](ImportAnnotationsDlg& shown) {
        EXPECT_EQ(counts(), (std::vector<std::string>{"2", "2", "0"}));
        const std::string utmName = label(controls().coordSys);
        EXPECT_EQ(utmName, viewtools_gui_test::projectedNameOf("EPSG:32633"));
        answerSelector("");
        click(controls().change);
        EXPECT_EQ(command_->coordSysText(), String("EPSG:32633"));
        EXPECT_EQ(label(controls().coordSys), utmName);

        answerSelector(wgs84);
        click(controls().change);
        EXPECT_EQ(counts(), (std::vector<std::string>{"2", "0", "2"}));
        EXPECT_EQ(label(controls().coordSys), "WGS 84");
        click(static_cast<wxButton*>(shown.FindWindow(wxID_OK)));
    });
    EXPECT_TRUE(ran);
    auto* entry = plotwise::notification::findDocumentEntry(plotwise::notification::documentRegistry(), view_);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->wgs84);

    command_->setCoordSysText(String("EPSG:32633"));
    ran = run("", [&](ImportAnnotationsDlg& shown) { click(static_cast<wxButton*>(shown.FindWindow(wxID_OK))); });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(entry->wgs84);
}

// The file's forms are all chosen; "Advanced..." narrows the choice;
// unchecking the box disables it and empties selectedForms, checking it
// again restores the choice. An unreadable file lists no form.
TEST_F(ImportAnnotationsDlgTest, FormsFollowTheCheckBoxAndTheAdvancedChoice) {
    const std::string path = folder().pathOf("forms.twx");
    {
        std::unique_ptr<vantorel::twx::TwxStore> withForms = storeOf({}, {"Alpha", "Beta", "Gamma"});
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        withForms->exportWith(vantorel::twx::TwxExporter::Opts::forTarget("twx", String(path.c_str()),
                                                                          vantorel::toolkit::Path(path.c_str())));
    }
    command_->setImportedStore(storeOf({}));
    const auto ids = [&]() {
        std::vector<std::string> out;
        const std::unique_ptr<vantorel::toolkit::StringVec> forms = dialog().selectedForms();
        for (uint32_t i = 0; i < forms->count(); ++i)
            out.push_back((*forms)[i].toStdString());
        return out;
    };
    const bool ran = run(path, [&](ImportAnnotationsDlg& shown) {
        EXPECT_EQ(ids(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        vt::whenModalDialogShown([](wxDialog& forms) {
            auto* selector = dynamic_cast<wxMultiChoiceDialog*>(&forms);
            ASSERT_NE(selector, nullptr) << forms.GetTitle();
            EXPECT_EQ(forms.GetTitle(), "Form Selector");
            // Every form comes preselected.
            selector->TransferDataFromWindow();
            EXPECT_EQ(selector->GetSelections().size(), 3u);
            wxArrayInt chosen;
            chosen.Add(2);
            chosen.Add(0);
            selector->SetSelections(chosen);
            click(static_cast<wxButton*>(forms.FindWindow(wxID_OK)));
        });
        click(controls().advanced);
        EXPECT_EQ(ids(), (std::vector<std::string>{"Alpha", "Gamma"}));
        toggle(false);
        EXPECT_FALSE(controls().advanced->IsEnabled());
        EXPECT_TRUE(ids().empty());
        toggle(true);
        EXPECT_TRUE(controls().advanced->IsEnabled());
        EXPECT_EQ(ids(), (std::vector<std::string>{"Alpha", "Gamma"}));
        click(static_cast<wxButton*>(shown.FindWindow(wxID_OK)));
    });
    EXPECT_TRUE(ran);

    const bool again = run(folder().pathOf("missing.twx"), [&](ImportAnnotationsDlg& shown) {
        EXPECT_TRUE(dialog().formNames().empty());
        EXPECT_TRUE(ids().empty());
        click(static_cast<wxButton*>(shown.FindWindow(wxID_CANCEL)));
    });
    EXPECT_FALSE(again);
}

// OK moves the received package to History; Cancel leaves it. A name that
// History already holds queues the record for another try; OK still holds.
TEST_F(ImportAnnotationsDlgTest, OkMovesTheReceivedPackageToHistory) {
    namespace fs = std::filesystem;
    using vantorel::markuptools::InboxItem;
    const fs::path inbox = folder().pathOf("inbox");
    const fs::path history = folder().pathOf("history");
    fs::create_directories(inbox);
    fs::create_directories(history);
    for (const char* name : {"fresh.twz", "known.twz"})
        std::ofstream(inbox / name) << "package";
    std::ofstream(history / "known.twz") << "older package";
    preferences().setRegistryString(vantorel::plugin::UserPreferences::p2pImportHistoryDirectory(),
                                    String(history.string().c_str()));

    InboxItem fresh(String((inbox / "fresh.twz").string().c_str()));
    command_ = std::make_unique<ImportAnnotations>(&fresh);
    command_->setImportedStore(storeOf({}));
    const auto answer = [this](int id) {
        return run("", [id](ImportAnnotationsDlg& shown) { click(static_cast<wxButton*>(shown.FindWindow(id))); });
    };
    EXPECT_FALSE(answer(wxID_CANCEL));
    EXPECT_TRUE(fs::exists(inbox / "fresh.twz"));
    EXPECT_FALSE(fresh.inHistory());
    EXPECT_TRUE(answer(wxID_OK));
    EXPECT_FALSE(fs::exists(inbox / "fresh.twz"));
    EXPECT_TRUE(fs::exists(history / "fresh.twz"));
    EXPECT_TRUE(fresh.inHistory());

    InboxItem known(String((inbox / "known.twz").string().c_str()));
    command_ = std::make_unique<ImportAnnotations>(&known);
    command_->setImportedStore(storeOf({}));
    const size_t queued = vantorel::markuptools::pendingMoves().size();
    EXPECT_TRUE(answer(wxID_OK));
    EXPECT_TRUE(fs::exists(inbox / "known.twz"));
    ASSERT_EQ(vantorel::markuptools::pendingMoves().size(), queued + 1);
    EXPECT_EQ(vantorel::markuptools::pendingMoves().back().path(), known.path());
    vantorel::markuptools::retryPendingInboxOperations();
}

} // namespace
