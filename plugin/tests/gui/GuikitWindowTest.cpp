// guikit's windows on a virtual display: labels wrapped with the control's
// own font, pictures loaded through wx's file system, and the guards over a
// host window, and the lines the host's window listing reads from the grids
// and trees wx draws itself. wx is started the way the plug-in starts it inside the host:
// the host's windows first, then wx over them, asserts logged rather than
// shown.
#include "guikit/Dialogs.h"
#include "guikit/DrawnWidgets.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/LabelWrap.h"
#include "guikit/MessageBoxes.h"
#include "guikit/TextFieldValidator.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/ShownMessageDialog.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdio>

using namespace vantorel::guikit;
using vantorel::testing::TempFolder;

namespace {

class GuikitWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        frame = new wxFrame(nullptr, wxID_ANY, "labels");
    }
    void TearDown() override {
        delete frame;
        host::windowsServeEvents();
    }

    // A label's width in the font of a static text on the frame.
    int widthOf(const wxString& text) {
        wxStaticText probe(frame, wxID_ANY, "");
        return probe.GetTextExtent(text).x;
    }
    wxString wrapped(const wxString& label, int width) {
        wxStaticText control(frame, wxID_ANY, label);
        wxString result = "not cleared";
        wrapLabel(&control, result, width);
        return result;
    }

    wxFrame* frame = nullptr;
};

} // namespace

TEST_F(GuikitWindows, WrapsLatinTextAfterTheWordThatOverflows) {
    const int width = widthOf("Alpha Beta ");
    ASSERT_GT(widthOf("Alpha Beta Gamma"), width);
    const struct {
        const char* label;
        int width;
        const char* expected;
    } cases[] = {
        // The space after the break is left out of the result.
        {"Alpha Beta Gamma Delta", width, "Alpha Beta Gamma\nDelta"},
        // A word wider than the control stays whole.
        {"Incomprehensibilities", widthOf("Incomp"), "Incomprehensibilities"},
        // An explicit line feed starts a new line and adds none.
        {"Alpha Beta Gamma\nAlpha Beta Gamma Delta", width, "Alpha Beta Gamma\nAlpha Beta Gamma\nDelta"},
        {"Alpha\nBeta", width, "Alpha\nBeta"},
        {"Alpha Beta Gamma Delta", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapped(c.label, c.width), wxString(c.expected)) << c.label;
}

TEST_F(GuikitWindows, CjkBreaksKeepBracketsCommasAndSmallKanaInPlace) {
    const int width = widthOf(L"\u65E5\u672C");  // two ideographs
    ASSERT_GT(widthOf(L"\u65E5\u672C\u8A9E"), width);
    const struct {
        const wchar_t* label;
        const wchar_t* expected;
    } cases[] = {
        // Ideographs part anywhere.
        {L"\u65E5\u672C\u65E5\u672C", L"\u65E5\u672C\u65E5\n\u672C"},
        // Not before the small kana U+3063.
        {L"\u65E5\u672C\u8A9E\u3063\u65E5\u672C", L"\u65E5\u672C\u8A9E\u3063\n\u65E5\u672C"},
        // Not before the ideographic comma or a closing bracket.
        {L"\u65E5\u672C\u8A9E\u3001\u65E5\u672C", L"\u65E5\u672C\u8A9E\u3001\u65E5\n\u672C"},
        {L"\u65E5\u672C\u8A9E\u300D\u65E5\u672C", L"\u65E5\u672C\u8A9E\u300D\u65E5\n\u672C"},
        // Not after an opening bracket.
        {L"\u65E5\u672C\u300C\u65E5\u672C", L"\u65E5\u672C\u300C\u65E5\n\u672C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapped(c.label, width), wxString(c.expected)) << wxString(c.label).utf8_string();
}

TEST_F(GuikitWindows, WrappingStaticTextWrapsItsFirstAndLaterLabels) {
    auto* text = new zvqStaticText(widthOf("Alpha Beta "), frame, wxID_ANY, "Alpha Beta Gamma Delta");
    EXPECT_EQ(text->GetLabel(), "Alpha Beta Gamma\nDelta");
    text->SetLabel("Alpha");
    EXPECT_EQ(text->GetLabel(), "Alpha");
    text->SetLabel("Alpha Beta Gamma Delta");
    EXPECT_EQ(text->GetLabel(), "Alpha Beta Gamma\nDelta");
    auto* unwrapped = new zvqStaticText(0, frame, wxID_ANY, "Alpha Beta Gamma Delta");
    EXPECT_EQ(unwrapped->GetLabel(), "Alpha Beta Gamma Delta");
}

TEST_F(GuikitWindows, StaticBitmapsLoadFromFilesAndArchivesOnly) {
    TempFolder folder("guikit-bitmaps");
    wxImage picture(4, 3);
    picture.SetRGB(wxRect(0, 0, 4, 3), 200, 10, 10);
    ASSERT_TRUE(picture.SaveFile(folder.pathOf("red.bmp"), wxBITMAP_TYPE_BMP));
    folder.write("notes.bmp", "not a picture\n");
    const auto zipped = vantorel::testing::runCommand(
        "cd " + vantorel::testing::shellQuoted(folder.path()) + " && zip -q resource.zip red.bmp notes.bmp");
    ASSERT_TRUE(zipped.ok());

    const struct {
        std::string path;
        bool loads;
    } cases[] = {
        {folder.pathOf("red.bmp"), true},
        {folder.pathOf("resource.zip") + "#zip:red.bmp", true},
        {folder.pathOf("missing.bmp"), false},
        {folder.pathOf("resource.zip") + "#zip:missing.bmp", false},
        // A file that opens but holds no picture gives no control.
        {folder.pathOf("notes.bmp"), false},
        {folder.pathOf("resource.zip") + "#zip:notes.bmp", false},
    };
    for (const auto& c : cases) {
        wxStaticBitmap* control = loadStaticBitmap(c.path, frame);
        EXPECT_EQ(control != nullptr, c.loads) << c.path;
        if (control) {
            EXPECT_EQ(control->GetBitmap().GetSize(), wxSize(4, 3));
        }
    }
}

TEST_F(GuikitWindows, HostWindowGuardsDisableAndGiveBackTheHostWindow) {
    const host::HostWindow app = host::windowCreateApplication("Viewer", host::AVDevRect{0, 0, 320, 240});
    auto* hostWidget = static_cast<GtkWidget*>(host::windowWidget(app));
    auto* hostWindow = static_cast<GdkWindow*>(host::windowNativeWindow(app));

    wxWindow* wrapper = wrapHostWindowDisabled(hostWindow);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FALSE(wrapper->IsShown());
    EXPECT_FALSE(gtk_widget_get_sensitive(hostWidget));
    unwrapHostWindowEnabled(wrapper);
    host::windowsServeEvents();
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWidget));
    EXPECT_FALSE(gdk_window_is_destroyed(hostWindow));

    // Unwrapping alone leaves the host window as the guard found it.
    wrapper = wrapHostWindowDisabled(hostWindow);
    unwrapHostWindow(wrapper);
    host::windowsServeEvents();
    EXPECT_FALSE(gtk_widget_get_sensitive(hostWidget));
    EXPECT_FALSE(gdk_window_is_destroyed(hostWindow));
    EXPECT_EQ(wrapHostWindowDisabled(nullptr), nullptr);
    host::windowDestroy(app);
}

TEST_F(GuikitWindows, ChoiceAndAboutDialogsCarryTheirButtons) {
    MultiChoiceDialog choices("Pick", "Layers", frame, wxArrayString{});
    EXPECT_NE(choices.FindWindow(wxID_OK), nullptr);
    AboutDialog about("Toolbar", frame, "6.0", wxDateTime(1, wxDateTime::Mar, 2024), "missing.bmp", "\nextra");
    EXPECT_EQ(about.GetTitle(), "About Vantorel Toolbar");
    auto* ok = about.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    restoreCursor();
}

TEST_F(GuikitWindows, WindowAnswererShowsTheBoxAndReportsTheButtonPressed) {
    WxDialogAnswerer windows;
    ASSERT_EQ(platform::setWindowAnswerer(&windows), nullptr);
    std::string shownText;
    // Runs inside the box's modal loop: reads the box and answers No.
    wxTheApp->CallAfter([&] {
        GtkWidget* dialog = plugin_test::shownMessageDialog();
        ASSERT_NE(dialog, nullptr);
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        shownText = text ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    });
    platform::MessageBoxRequest request;
    request.caption = "Question";
    request.text = "Save the markups?";
    request.buttons = platform::BoxButtons::YesNo;
    request.icon = platform::BoxIcon::Question;
    const platform::BoxAnswer answer = platform::showMessageBox(request);
    platform::setWindowAnswerer(nullptr);
    EXPECT_EQ(answer, platform::BoxAnswer::No);
    EXPECT_NE(shownText.find("Save the markups?"), std::string::npos) << shownText;
}

// A field's refusal is a box of the dialog seam; a disabled field and a text
// the style admits pass without one.
TEST_F(GuikitWindows, TextFieldValidatorTellsItsRefusalThroughTheSeam) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    auto* field = new wxTextCtrl(frame, wxID_ANY);
    field->SetValidator(TextFieldValidator(wxFILTER_NUMERIC));
    wxValidator* validator = field->GetValidator();
    ASSERT_NE(dynamic_cast<TextFieldValidator*>(validator), nullptr);

    field->ChangeValue("-12.5e3");
    EXPECT_TRUE(validator->Validate(frame));
    field->ChangeValue("12 metres");
    field->Disable();
    EXPECT_TRUE(validator->Validate(frame));
    EXPECT_TRUE(answerer.boxes().empty());

    field->Enable();
    EXPECT_FALSE(validator->Validate(frame));
    ASSERT_EQ(answerer.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answerer.boxes()[0];
    EXPECT_EQ(box.caption, "Validation conflict");
    EXPECT_NE(box.text.find("12 metres"), std::string::npos) << box.text;
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(box.icon, platform::BoxIcon::Warning);
    EXPECT_EQ(box.parent, frame);
}

// A shown window's grid lists its shown rows and cells, its tree the items a
// person sees; the host's listing shows them under the window.
TEST_F(GuikitWindows, DrawnGridTreeAndReportListAreListedByTheirShownLines) {
    auto* shown = new wxFrame(nullptr, wxID_ANY, "drawn widgets");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGrid(shown, wxID_ANY);
    grid->CreateGrid(3, 3);
    const char* cells[3][3] = {{"fid", "2", "x"}, {"name", "Mill pond", "x"}, {"kind", "pond", "x"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid->SetCellValue(row, column, cells[row][column]);
    grid->HideRow(0);
    grid->HideCol(2);
    auto* tree = new wxTreeCtrl(shown, wxID_ANY, wxDefaultPosition, wxSize(200, 120),
                                wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    const wxTreeItemId root = tree->AddRoot("hidden root");
    const wxTreeItemId open = tree->AppendItem(root, "features");
    tree->AppendItem(open, "Mill pond");
    const wxTreeItemId closed = tree->AppendItem(root, "places");
    tree->AppendItem(closed, "never listed");
    tree->Expand(open);
    auto* list = new wxListCtrl(shown, wxID_ANY, wxDefaultPosition, wxSize(200, 80), wxLC_REPORT);
    list->AppendColumn("Name");
    list->AppendColumn("Comment");
    list->InsertItem(0, "wells.twz");
    list->SetItem(0, 1, "two wells");
    list->InsertItem(1, "empty.twz");
    sizer->Add(grid);
    sizer->Add(tree);
    sizer->Add(list);
    shown->SetSizerAndFit(sizer);
    shown->Show();
    host::windowsServeEvents();

    std::vector<std::string> lines;
    EXPECT_FALSE(drawnWidgetLines(shown, lines));
    host::addDrawnWidgetReader(&readDrawnWxWidget);
    const std::string listing = host::renderWindows(host::inspectForeignWindows());
    host::removeDrawnWidgetReader(&readDrawnWxWidget);
    delete shown;
    host::windowsServeEvents();
    EXPECT_NE(listing.find("  item \"name | Mill pond\"\n  item \"kind | pond\"\n  item \"features\"\n"
                           "  item \"  Mill pond\"\n  item \"places\"\n"
                           "  item \"wells.twz | two wells\"\n  item \"empty.twz | \"\n"),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("never listed"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("fid"), std::string::npos) << listing;
}
