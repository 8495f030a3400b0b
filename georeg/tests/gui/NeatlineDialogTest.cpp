// The neatline window on the GDAL-made UTM map of MapViewTest, its page view
// on a virtual display at zoom 1: in 2-D the neatline drawn with the polygon
// tool through the host's driver and outlined on the page, read back from
// the page view's drawing log; in 3-D the clicks raised on the document's
// 3-D mouse-click subject the way the 3-D plug-in's script reports them,
// and the 3-D plug-in's table served by the 3-D tables stand-in module,
// loaded by the host's loader, whose records are read through its record
// table.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "georeg/NeatlineDialog.h"
#include "georeg/NeatlineOwner.h"
#include "georeg/PolygonTool.h"
#include "georeg/tests/DevicePoints.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/HFT.h"
#include "host/PlugInLoader.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/Events.h"
#include "plugin/HostTables.h"
#include "plugin/notification/Mouse3D.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/modules/StandInTables.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/ShownMessageDialog.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/AcroInterface3D.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace georeg = vantorel::georeg;
namespace plugin = vantorel::plugin;
namespace pn = plotwise::notification;
using host::DrawKind;
using host::DrawRecord;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::Uuid;

// What the owner saw when the window ended.
struct RecordingNeatlineOwner : georeg::NeatlineOwner {
    georeg::NeatlineDialog* dialog = nullptr;
    std::vector<bool> ends;
    std::vector<yanal::Point> neatline;
    Uuid model = Uuid::null();

    void onNeatlineClosed(bool accepted) override {
        ends.push_back(accepted);
        if (!accepted)
            return;
        const yanal::Polygon polygon = dialog->neatline();
        neatline.assign(polygon.points().begin(), polygon.points().end());
        model = dialog->modelId();
    }
};

class NeatlineDialogTest : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        // Cached documents get their 3-D mouse-click subject.
        AVDocManager::instance().attach(&pn::PluginNotifications::instance());
        georeg::registerPolygonTool();
        georeg::resetPolygonTool();
        doc_ = openMap();
        view_ = host::avDocGetPageView(doc_);
    }
    void TearDown() override {
        closeDialog();
        georeg::resetPolygonTool();
        plugin::acroInterfaceTable = host::HFT();
        if (loader_)
            loader_->unloadAll();
        // Uncached while the observer is attached, the map's subject is deleted.
        AVDocManager& manager = AVDocManager::instance();
        manager.uncache(host::avDocGetPDDoc(doc_));
        manager.detach(&pn::PluginNotifications::instance());
        endOnScreen();
    }

    georeg::NeatlineDialog& open(bool is3D) {
        dialog_ = new georeg::NeatlineDialog(nullptr, is3D);
        owner_.dialog = dialog_;
        dialog_->setOwner(&owner_);
        if (is3D)
            clickSubject()->attach(dialog_);
        dialog_->Show();
        return *dialog_;
    }
    // As the owner does after OK or Cancel.
    void closeDialog() {
        if (!dialog_)
            return;
        if (dialog_->is3D())
            clickSubject()->detach(dialog_);
        dialog_->Destroy();
        dialog_ = nullptr;
        host::windowsServeEvents();
    }

    // A user's press of an enabled button.
    static void press(wxButton* button) {
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    host::AVDevPoint at(double x, double y) const { return georeg_test::devicePoint(view_, x, y); }
    void click(double x, double y) {
        const host::AVDevPoint p = at(x, y);
        host::driver::click(doc_, p.x, p.y);
    }
    void doubleClick(double x, double y) {
        const host::AVDevPoint p = at(x, y);
        host::driver::doubleClick(doc_, p.x, p.y);
    }

    // The inverted lines of the log that join the two device points.
    static int linesBetween(const std::vector<DrawRecord>& log, host::AVDevPoint a, host::AVDevPoint b) {
        int count = 0;
        for (const DrawRecord& record : log)
            if (record.kind == DrawKind::Line && record.points.size() == 2 &&
                ((record.points[0] == a && record.points[1] == b) || (record.points[0] == b && record.points[1] == a)))
                ++count;
        return count;
    }

    vantorel::geokit::Mapframe& mapframe() const {
        return AVDocManager::instance().geoDocForAVDoc(doc_)->page(0)->mapframe(0);
    }
    plugin::Js3DMouseClickSubject* clickSubject() const {
        auto* subject = static_cast<plugin::Js3DMouseClickSubject*>(
            AVDocManager::instance().geoDocForAVDoc(doc_)->properties().find(pn::kMouseClickKey));
        EXPECT_NE(subject, nullptr);
        return subject;
    }
    // A click on the 3-D annotation of that identifier, as the 3-D view's script reports it.
    void click3D(const std::string& id) {
        EXPECT_TRUE(pn::onMouseClick3D(doc_, 0, vantorel::toolkit::String(id), 10, 20, 0, 1, 2, 3,
                                       pn::kClick3DScript));
    }

    // The 3-D tables stand-in loaded by the host's loader from a folder of
    // its own; geo's slot of the 3-D table filled as the import phase does.
    void loadThreeDTables() {
        const std::string plugins = folder().pathOf("threed-plug-ins");
        // A link made once: the module stays mapped after its first load,
        // so its file is never written again.
        if (!std::filesystem::exists(plugins + "/threed.api")) {
            std::filesystem::create_directories(plugins);
            std::filesystem::create_symlink(VANTOREL_TEST_THREED_MODULE, plugins + "/threed.api");
        }
        loader_ = std::make_unique<host::PlugInLoader>(loaderLog_);
        loader_->load(plugins);
        ASSERT_EQ(loader_->loaded().size(), 1u) << loaderLog_.str();
        plugin::acroInterfaceTable =
            host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
        record_ = host::hftAcquire(host::atomFromString(stand_in::kThreeDRecordTable), 0);
        ASSERT_TRUE(plugin::acroInterfaceTable && record_);
        reinterpret_cast<stand_in::ResetProc>(host::hftGetEntry(record_, 3))();
    }
    // The stand-in's calls of entry 1 as "page id flag", each checked to
    // name the map's view.
    std::vector<std::string> modelCalls() const {
        const auto calls = reinterpret_cast<stand_in::ThreeDCallsProc>(host::hftGetEntry(record_, 1));
        std::vector<std::string> out;
        for (const plugin_test::AcroInterfaceCall& call : calls()) {
            if (call.entry != 1)
                continue;
            EXPECT_EQ(call.document, doc_);
            out.push_back(std::to_string(call.pageNumber) + " " + call.mapframeId + " " + std::to_string(call.value));
        }
        return out;
    }

    host::AVDoc doc_;
    host::AVPageView view_;
    georeg::NeatlineDialog* dialog_ = nullptr;
    RecordingNeatlineOwner owner_;
    vantorel::testing::ScopedEnv env_;
    std::ostringstream loaderLog_;
    std::unique_ptr<host::PlugInLoader> loader_;
    host::HFT record_;
};

constexpr double kAx = 50, kAy = 350, kBx = 250, kBy = 340, kCx = 150, kCy = 200, kDx = 300, kDy = 250;

TEST_F(NeatlineDialogTest, TheWindowIsLaidOutForEachMode) {
    for (bool is3D : {false, true}) {
        SCOPED_TRACE(is3D ? "3-D" : "2-D");
        georeg::NeatlineDialog& dialog = open(is3D);
        EXPECT_EQ(dialog.GetName(), "id");
        EXPECT_EQ(dialog.GetTitle(), "");
        auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindowByName("ID_DrawNeatlineStaticText", &dialog));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLabel(), is3D ? "Select your 3D model" : "Draw your neatline...");
        EXPECT_EQ(dialog.FindWindowByName("ID_ClearNeatlineButton", &dialog), dialog.clearButton());
        EXPECT_EQ(dialog.clearButton()->GetLabel(), is3D ? "Clear Selection" : "Clear Neatline");
        EXPECT_EQ(dialog.okButton()->GetId(), 5100);
        EXPECT_EQ(dialog.cancelButton()->GetId(), 5101);
        EXPECT_FALSE(dialog.clearButton()->IsEnabled());
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        EXPECT_TRUE(dialog.cancelButton()->IsEnabled());
        // Only the 2-D window starts the polygon tool.
        EXPECT_EQ(georeg::polygonToolIsActive(), !is3D);
        EXPECT_EQ(georeg::polygonToolState().owner, is3D ? nullptr : &dialog);
        closeDialog();
        host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    }
}

TEST_F(NeatlineDialogTest, AFinishedNeatlineIsOutlinedAndClearStartsANewOne) {
    georeg::NeatlineDialog& dialog = open(false);
    click(kAx, kAy);
    click(kBx, kBy);
    host::avPageViewClearDrawLog(view_);
    doubleClick(kCx, kCy);
    EXPECT_EQ(dialog.neatline().count(), 4u);
    EXPECT_TRUE(dialog.clearButton()->IsEnabled());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    // The outline was drawn, and drawn again by the repaint that removed
    // the tool's own drawing.
    EXPECT_GE(linesBetween(host::avPageViewDrawLog(view_), at(kAx, kAy), at(kBx, kBy)), 1);

    host::avPageViewClearDrawLog(view_);
    press(dialog.clearButton());
    EXPECT_EQ(dialog.neatline().count(), 0u);
    EXPECT_FALSE(dialog.clearButton()->IsEnabled());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());  // an empty neatline: the page bounds
    EXPECT_TRUE(georeg::polygonToolIsActive());
    EXPECT_TRUE(georeg::polygonToolState().drawing);
    EXPECT_EQ(georeg::polygonToolState().count, 0);
    // Erased once, then the page repainted with no outline.
    const std::vector<DrawRecord>& cleared = host::avPageViewDrawLog(view_);
    EXPECT_EQ(linesBetween(cleared, at(kAx, kAy), at(kBx, kBy)), 1);
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(cleared.back().kind, DrawKind::Draw);
    host::avPageViewClearDrawLog(view_);
    host::driver::draw(doc_);
    EXPECT_EQ(linesBetween(host::avPageViewDrawLog(view_), at(kAx, kAy), at(kBx, kBy)), 0);

    // The next clicks make a new polygon.
    click(kBx, kBy);
    click(kCx, kCy);
    doubleClick(kDx, kDy);
    const yanal::Polygon second = dialog.neatline();
    ASSERT_EQ(second.count(), 4u);
    EXPECT_DOUBLE_EQ(second[0].x, kBx);
    EXPECT_DOUBLE_EQ(second[0].y, kBy);
    EXPECT_DOUBLE_EQ(second[3].x, kDx);
    EXPECT_DOUBLE_EQ(second[3].y, kDy);
    press(dialog.okButton());
    EXPECT_EQ(owner_.ends, std::vector<bool>{true});
    EXPECT_EQ(owner_.neatline.size(), 4u);
    EXPECT_EQ(georeg::polygonToolState().count, 0);
    EXPECT_FALSE(georeg::polygonToolState().drawing);
}

TEST_F(NeatlineDialogTest, OkWithThreeVerticesFinishesThePolygonAsADoubleClickWould) {
    georeg::NeatlineDialog& dialog = open(false);
    click(kAx, kAy);
    click(kBx, kBy);
    doubleClick(kCx, kCy);
    press(dialog.clearButton());  // OK is enabled from here on
    click(kAx, kAy);
    click(kBx, kBy);
    click(kDx, kDy);
    press(dialog.okButton());
    EXPECT_EQ(owner_.ends, std::vector<bool>{true});
    ASSERT_EQ(owner_.neatline.size(), 4u);
    const double expected[][2] = {{kAx, kAy}, {kBx, kBy}, {kDx, kDy}, {kDx, kDy}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(owner_.neatline[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(owner_.neatline[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_EQ(georeg::polygonToolState().count, 0);
    // OK went once: a second press reaches no handler.
    wxCommandEvent again(wxEVT_BUTTON, wxID_OK);
    dialog.okButton()->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(owner_.ends.size(), 1u);
}

TEST_F(NeatlineDialogTest, CancelHandsBackNothingAndLeavesNoOutline) {
    georeg::NeatlineDialog& dialog = open(false);
    click(kAx, kAy);
    click(kBx, kBy);
    doubleClick(kCx, kCy);
    press(dialog.cancelButton());
    EXPECT_EQ(owner_.ends, std::vector<bool>{false});
    EXPECT_TRUE(owner_.neatline.empty());
    EXPECT_EQ(dialog.neatline().count(), 0u);
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_EQ(georeg::polygonToolState().count, 0);
    host::avPageViewClearDrawLog(view_);
    host::driver::draw(doc_);
    EXPECT_EQ(linesBetween(host::avPageViewDrawLog(view_), at(kAx, kAy), at(kBx, kBy)), 0);
}

TEST_F(NeatlineDialogTest, AThreeDClickChoosesTheModelThroughTheThreeDTable) {
    ASSERT_NO_FATAL_FAILURE(loadThreeDTables());
    georeg::NeatlineDialog& dialog = open(true);
    const std::string model = Uuid().text(0).toStdString();
    click3D(model);
    EXPECT_EQ(modelCalls(), std::vector<std::string>{"0 " + model + " 1"});
    EXPECT_EQ(dialog.modelId().text(0).toStdString(), model);
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_TRUE(dialog.clearButton()->IsEnabled());

    // Clear unmarks it and forgets it.
    press(dialog.clearButton());
    EXPECT_EQ(modelCalls(), (std::vector<std::string>{"0 " + model + " 1", "0 " + model + " 0"}));
    EXPECT_EQ(dialog.modelId(), Uuid::null());
    EXPECT_FALSE(dialog.clearButton()->IsEnabled());
    EXPECT_FALSE(georeg::polygonToolIsActive());

    // A preset model is marked with the flag 0; OK unmarks it and hands it over.
    const Uuid preset;
    dialog.setModelId(preset);
    dialog.selectModel();
    press(dialog.okButton());
    const std::string presetText = preset.text(0).toStdString();
    const std::vector<std::string> calls = modelCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "0 " + presetText + " 0");
    EXPECT_EQ(calls[3], "0 " + presetText + " 0");
    EXPECT_EQ(owner_.ends, std::vector<bool>{true});
    EXPECT_EQ(owner_.model, preset);
}

TEST_F(NeatlineDialogTest, CancelAfterAChoiceUnmarksTheModelAndHandsBackNothing) {
    ASSERT_NO_FATAL_FAILURE(loadThreeDTables());
    georeg::NeatlineDialog& dialog = open(true);
    const std::string model = Uuid().text(0).toStdString();
    click3D(model);
    press(dialog.cancelButton());
    EXPECT_EQ(modelCalls(), (std::vector<std::string>{"0 " + model + " 1", "0 " + model + " 0"}));
    EXPECT_EQ(owner_.ends, std::vector<bool>{false});
    EXPECT_EQ(owner_.model, Uuid::null());
}

TEST_F(NeatlineDialogTest, TheAnnotationOfAnExistingMapFrameIsRefused) {
    ASSERT_NO_FATAL_FAILURE(loadThreeDTables());
    georeg::NeatlineDialog& dialog = open(true);
    vantorel::geokit::Mapframe& frame = mapframe();
    frame.setIs3D(true);
    const std::string taken = vantorel::viewtools::mapframeIdText(frame);
    struct Shown {
        bool asked = false;
        std::string caption, text;
        GtkMessageType type = GTK_MESSAGE_OTHER;
    } shown;
    wxTheApp->CallAfter([&shown] {
        GtkWidget* box = plugin_test::shownMessageDialog();
        if (!box)
            return;
        shown.asked = true;
        const gchar* title = gtk_window_get_title(GTK_WINDOW(box));
        shown.caption = title ? title : "";
        gchar* message = nullptr;
        g_object_get(box, "text", &message, "message-type", &shown.type, nullptr);
        shown.text = message ? message : "";
        g_free(message);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    });
    click3D(taken);
    EXPECT_TRUE(shown.asked);
    EXPECT_EQ(shown.caption, georeg::kSelectionErrorCaption);
    EXPECT_EQ(shown.text, georeg::kSelectionError);
    EXPECT_EQ(shown.type, GTK_MESSAGE_WARNING);
    EXPECT_TRUE(modelCalls().empty());
    EXPECT_EQ(dialog.modelId(), Uuid::null());
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
}

TEST_F(NeatlineDialogTest, WithoutTheThreeDTableTheChoiceIsMadeAndNothingIsCalled) {
    georeg::NeatlineDialog& dialog = open(true);
    const Uuid model;
    click3D(model.text(0).toStdString());
    EXPECT_EQ(dialog.modelId(), model);
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    press(dialog.okButton());
    EXPECT_EQ(owner_.model, model);
}

} // namespace
