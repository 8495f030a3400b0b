// The document properties dialog over a GDAL-composed document whose first
// two pages carry no map frame and whose third carries two, in the host's
// windows with wx started as the plug-in starts it. Numbers are checked
// against Python's "%f".
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"

#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/Notify.h"
#include "host/PlugIn.h"
#include "libacro/AVDocManager.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

using namespace vantorel;
namespace vt = vantorel::testing;

namespace {

// Two pages without georeferencing, then a page with two map frames: UTM
// zone 33 N on its left half, geographic on its right half.
const char* const kComposition = R"(<PDFComposition>
  <Page><DPI>72</DPI><Width>300</Width><Height>200</Height><Content/></Page>
  <Page><DPI>72</DPI><Width>300</Width><Height>200</Height><Content/></Page>
  <Page>
    <DPI>72</DPI><Width>600</Width><Height>400</Height>
    <Georeferencing id="utm">
      <SRS>EPSG:32633</SRS>
      <BoundingBox x1="0" y1="0" x2="300" y2="400"/>
      <BoundingPolygon>POLYGON((0 0,0 400,300 400,300 0,0 0))</BoundingPolygon>
      <ControlPoint x="0" y="0" GeoX="500000" GeoY="5000000"/>
      <ControlPoint x="300" y="0" GeoX="503000" GeoY="5000000"/>
      <ControlPoint x="0" y="400" GeoX="500000" GeoY="5004000"/>
      <ControlPoint x="300" y="400" GeoX="503000" GeoY="5004000"/>
    </Georeferencing>
    <Georeferencing id="geographic">
      <SRS>EPSG:4326</SRS>
      <BoundingBox x1="300" y1="0" x2="600" y2="400"/>
      <BoundingPolygon>POLYGON((300 0,300 400,600 400,600 0,300 0))</BoundingPolygon>
      <ControlPoint x="300" y="0" GeoX="15.25" GeoY="45.5"/>
      <ControlPoint x="600" y="0" GeoX="16.75" GeoY="45.5"/>
      <ControlPoint x="300" y="400" GeoX="15.25" GeoY="46.125"/>
      <ControlPoint x="600" y="400" GeoX="16.75" GeoY="46.125"/>
    </Georeferencing>
    <Content/>
  </Page>
</PDFComposition>
)";

// The number in a form Python reads back exactly.
std::string exact(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << value;
    return text.str();
}

// What Python prints for each expression, one line each, from one run.
std::vector<std::string> python(const std::vector<std::string>& expressions) {
    std::string program;
    for (const std::string& expression : expressions)
        program += "print(" + expression + ")\n";
    const vt::CommandResult result = vt::runCommand(vt::systemPython() + " -c " + vt::shellQuoted(program));
    EXPECT_TRUE(result.ok()) << vt::systemPython() + " is missing or failed: " << program;
    std::vector<std::string> printed;
    std::istringstream output(result.output);
    for (std::string line; std::getline(output, line);)
        printed.push_back(line);
    printed.resize(expressions.size());
    return printed;
}

// Python's "[h = %f, v = %f]" list of the polygon's points, 2-D points
// only (GDAL writes no heights).
std::string pointListExpression(const yanal::Polygon& points) {
    std::string tuples;
    for (size_t i = 0; i < points.count(); ++i) {
        EXPECT_FALSE(std::isfinite(points[i].z));
        tuples += "(" + exact(points[i].x) + "," + exact(points[i].y) + "),";
    }
    return "', '.join('[h = %f, v = %f]' % p for p in [" + tuples + "])";
}

std::vector<std::string> lines(const wxString& text) {
    std::vector<std::string> out;
    wxStringTokenizer tokens(text, "\n");
    while (tokens.HasMoreTokens())
        out.push_back(tokens.GetNextToken().utf8_string());
    return out;
}

std::vector<std::string> listNames(wxListCtrl* list) {
    std::vector<std::string> names;
    for (int row = 0; row < list->GetItemCount(); ++row)
        names.push_back(list->GetItemText(row, 0).utf8_string());
    return names;
}

bool inWindowTable(void* window) {
    const std::vector<void*> windows = host::avWinModelessWindows();
    return std::count(windows.begin(), windows.end(), window) == 1;
}

class FilePropertiesDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The map frames' coordinate systems need the common data folder.
        commonData_ = std::make_unique<vt::ScopedEnv>();
        commonData_->set("VANTOREL_COMMON_DIR", VANTOREL_TEST_COMMON_DIR);
        folder_ = std::make_unique<vt::TempFolder>("file-properties");
        pdf_ = folder_->pathOf("three-pages.pdf");
        const vt::CommandResult made = vt::makeComposedGeoPdf(pdf_, kComposition);
        ASSERT_TRUE(made.ok()) << "gdal_create could not compose the document: " << made.output;
    }
    static void TearDownTestSuite() {
        folder_.reset();
        commonData_.reset();
    }

    void SetUp() override {
        host::AppConfig config;
        config.windows = true;
        host::avAppInitialize(config);
        ASSERT_TRUE(host::gtkViewWindowsInstalled());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        libacro::AVDocManager::destroyInstance();
        // The menu item's procedure reaches the dialog through its slot, as
        // the module's wiring fills it.
        plugin::ShellServices::instance().propertiesDialog = &plugin::showFilePropertiesDialog;
    }
    void TearDown() override {
        plugin::endFilePropertiesDialogs();
        plugin::ShellServices::instance().clear();
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
        libacro::AVDocManager::destroyInstance();
    }

    // The dialog the menu command shows for a new view of the document.
    static plugin::CartelleFilePropertiesDialog* openAndShow(host::AVDoc& view) {
        view = host::driver::open(pdf_);
        libacro::procs::propertiesDialog(nullptr);
        return plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view));
    }

    static const geokit::Mapframe& secondFrameOfPage3(host::AVDoc view) {
        geokit::GeoDoc* doc = libacro::AVDocManager::instance().geoDocFor(host::avDocGetPDDoc(view));
        return doc->page(2)->mapframe(1);
    }

    static inline std::unique_ptr<vt::ScopedEnv> commonData_;
    static inline std::unique_ptr<vt::TempFolder> folder_;
    static inline std::string pdf_;
};

TEST_F(FilePropertiesDialog, TreeNamesOnlyPagesWithMapFramesAndRowsFollowTheSelection) {
    host::AVDoc view;
    plugin::CartelleFilePropertiesDialog* dialog = openAndShow(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Cartelle File Properties");
    // Never over the viewer's menu bar and toolbars (above the page view,
    // as the host places it on screen), and on the screen.
    int x = 0;
    int y = 0;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    ASSERT_TRUE(host::avPageViewGetScreenOrigin(pageView, x, y));
    const host::AVDevRect viewer = host::avWindowGetFrame(host::avDocGetWindow(view));
    const wxRect placed = dialog->GetRect();
    EXPECT_FALSE(placed.Intersects(wxRect(viewer.left, viewer.top, viewer.right - viewer.left, y - viewer.top)))
        << placed.x << " " << placed.y;
    EXPECT_TRUE(wxRect(0, 0, 1280, 1024).Contains(placed));
    wxTreeCtrl* tree = dialog->tree();
    wxListCtrl* list = dialog->propertyList();
    wxTextCtrl* text = dialog->detailText();

    // The root, selected, shows nothing.
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(tree->GetItemText(root), "Document");
    EXPECT_EQ(tree->GetSelection(), root);
    EXPECT_EQ(tree->GetItemData(root), nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(text->IsEmpty());

    ASSERT_EQ(tree->GetChildrenCount(root, false), 1u);
    wxTreeItemIdValue cookie;
    const wxTreeItemId page = tree->GetFirstChild(root, cookie);
    EXPECT_EQ(tree->GetItemText(page), "Page 3");
    ASSERT_EQ(tree->GetChildrenCount(page, false), 2u);
    wxTreeItemIdValue frameCookie;
    const wxTreeItemId first = tree->GetFirstChild(page, frameCookie);
    const wxTreeItemId second = tree->GetNextChild(page, frameCookie);
    // GDAL names each viewport "Layer".
    EXPECT_EQ(tree->GetItemText(first), "Map Frame 1: Layer");
    EXPECT_EQ(tree->GetItemText(second), "Map Frame 2: Layer");
    EXPECT_TRUE(tree->IsExpanded(page));

    tree->SelectItem(page);
    EXPECT_EQ(listNames(list), (std::vector<std::string>{"Creator", "Producer", "Vendor"}));
    EXPECT_EQ(lines(text->GetValue()).size(), 3u);

    tree->SelectItem(second);
    EXPECT_EQ(listNames(list), (std::vector<std::string>{"Creator", "Display Coordinate System", "Description",
                                                        "Map Coordinate System", "Producer", "Vendor", "Version",
                                                        "UUID"}));
    const geokit::Mapframe& frame = secondFrameOfPage3(view);
    const std::vector<std::string> more = lines(text->GetValue());
    ASSERT_EQ(more.size(), 13u) << text->GetValue();
    const char* const names[] = {"Coordinate Transformation Matrix", "Creator", "Display Coordinate System",
                                 "Description", "Format", "Geo Registration/PDF", "Geo Registration/Geographic",
                                 "Map Coordinate System", "Neatline", "Producer", "Vendor", "Version", "UUID"};
    for (size_t i = 0; i < more.size(); ++i)
        EXPECT_EQ(more[i].substr(0, more[i].find(':')), names[i]) << more[i];

    // The matrix: e is the record's last number, h its fifth, v its sixth.
    const yanal::Transform& m = frame.pageToWorldTransform();
    const double record[12] = {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h, m.i, m.j, m.k, m.l};
    std::string numbers;
    for (double value : record)
        numbers += exact(value) + ",";
    EXPECT_NE(m.l, m.e);  // the frame's offsets tell e from h apart
    const std::vector<std::string> expected =
        python({"'a = %f, b = %f, c = %f, d = %f, e = %f, f = %f, g = %f, h = %f, i = %f, j = %f, k = %f, v = %f' % "
                "(lambda m: (m[0], m[1], m[2], m[3], m[11], m[6], m[7], m[4], m[8], m[9], m[10], m[5]))([" +
                    numbers + "])",
                pointListExpression(frame.pagePoints()), pointListExpression(frame.worldPoints()),
                pointListExpression(frame.neatline())});
    EXPECT_EQ(more[0], "Coordinate Transformation Matrix: " + expected[0]);
    EXPECT_EQ(more[4], "Format: " + frame.type().encoding.toStdString());
    EXPECT_EQ(more[5], "Geo Registration/PDF: " + expected[1]);
    EXPECT_EQ(more[6], "Geo Registration/Geographic: " + expected[2]);
    EXPECT_EQ(more[8], "Neatline: " + expected[3]);
    EXPECT_NE(more[7].find("WGS 84"), std::string::npos) << more[7];

    // The identifier in upper case with dashes, in the list and the text.
    const wxString uuid = list->GetItemText(7, 1);
    EXPECT_EQ(uuid.utf8_string(), frame.uuid().text().toStdString());
    EXPECT_EQ(uuid, uuid.Upper());
    ASSERT_EQ(uuid.size(), 36u);
    for (size_t dash : {8, 13, 18, 23})
        EXPECT_EQ(uuid[dash], '-');
    EXPECT_EQ(more[12], "UUID: " + uuid.utf8_string());

    // Names underlined, the rest not.
    wxTextAttr style;
    ASSERT_TRUE(text->GetStyle(1, style));
    EXPECT_TRUE(style.GetFont().GetUnderlined());
    const long colon = text->GetValue().Find(':');
    ASSERT_TRUE(text->GetStyle(colon + 1, style));
    EXPECT_FALSE(style.GetFont().GetUnderlined());

    // Back at the root: empty again.
    tree->SelectItem(root);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(text->IsEmpty());
}

// A map frame with a name (the description its georegistration was given)
// shows it beside its number and as its description; one without keeps
// its number alone.
TEST_F(FilePropertiesDialog, ANamedMapFrameShowsItsNameAndDescription) {
    host::AVDoc view = host::driver::open(pdf_);
    geokit::GeoDoc* doc = libacro::AVDocManager::instance().geoDocFor(host::avDocGetPDDoc(view));
    doc->page(2)->mapframe(0).setName("");
    doc->page(2)->mapframe(1).setName("Quarry sheet");
    libacro::procs::propertiesDialog(nullptr);
    plugin::CartelleFilePropertiesDialog* dialog = plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view));
    ASSERT_NE(dialog, nullptr);
    wxTreeCtrl* tree = dialog->tree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId page = tree->GetFirstChild(tree->GetRootItem(), cookie);
    wxTreeItemIdValue frameCookie;
    const wxTreeItemId first = tree->GetFirstChild(page, frameCookie);
    const wxTreeItemId second = tree->GetNextChild(page, frameCookie);
    EXPECT_EQ(tree->GetItemText(first), "Map Frame 1");
    EXPECT_EQ(tree->GetItemText(second), "Map Frame 2: Quarry sheet");
    tree->SelectItem(second);
    wxListCtrl* list = dialog->propertyList();
    const std::vector<std::string> names = listNames(list);
    const auto description = std::find(names.begin(), names.end(), "Description");
    ASSERT_NE(description, names.end());
    EXPECT_EQ(list->GetItemText(long(description - names.begin()), 1), "Quarry sheet");
}

// The tree is not filled again while the dialog is open: once pages have
// moved in the document, a page node no longer finds its page at its index
// and shows nothing rather than the rows of the page now there.
TEST_F(FilePropertiesDialog, APageNodeWhosePageMovedShowsNothing) {
    host::AVDoc view;
    plugin::CartelleFilePropertiesDialog* dialog = openAndShow(view);
    ASSERT_NE(dialog, nullptr);
    wxTreeCtrl* tree = dialog->tree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId page = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_EQ(tree->GetItemText(page), "Page 3");

    // The third page becomes the first: the second, without map frames, is
    // now at the node's index.
    geokit::GeoDoc* doc = libacro::AVDocManager::instance().geoDocFor(host::avDocGetPDDoc(view));
    ASSERT_EQ(doc->pageCount(), 3u);
    doc->insertPage(doc->takePage(2), 0);
    ASSERT_EQ(doc->page(2)->mapframeCount(), 0u);

    tree->SelectItem(page);
    EXPECT_EQ(dialog->propertyList()->GetItemCount(), 0);
    EXPECT_TRUE(dialog->detailText()->IsEmpty());

    // Moved back, the node finds its page again.
    doc->insertPage(doc->takePage(0), 2);
    tree->SelectItem(tree->GetRootItem());
    tree->SelectItem(page);
    EXPECT_EQ(listNames(dialog->propertyList()), (std::vector<std::string>{"Creator", "Producer", "Vendor"}));
}

TEST_F(FilePropertiesDialog, PointListsWithAndWithoutHeights) {
    yanal::Polygon points;
    points.add(yanal::Point(1.5, -2.25, 3.125));
    points.add(yanal::Point(1e6 / 3, 7));  // no height
    points.add(yanal::Point(-0.5, 0.25, std::nan("")));
    EXPECT_EQ(plugin::formatPropertiesPointList(points).utf8_string(),
              python({"'[h = %f, v = %f, e = %f], [h = %f, v = %f], [h = %f, v = %f]' % (1.5, -2.25, 3.125, " +
                      exact(1e6 / 3) + ", 7, -0.5, 0.25)"})[0]);
    EXPECT_EQ(plugin::formatPropertiesPointList(yanal::Polygon()), "");
}

TEST_F(FilePropertiesDialog, CommandTwiceShowsOneDialogAndClosingLeavesTheWindowTable) {
    host::AVDoc view;
    plugin::CartelleFilePropertiesDialog* dialog = openAndShow(view);
    ASSERT_NE(dialog, nullptr);
    void* window = dialog->GetHandle();
    EXPECT_TRUE(inWindowTable(window));
    const size_t windows = host::avWinModelessWindows().size();

    libacro::procs::propertiesDialog(nullptr);
    EXPECT_EQ(plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view)), dialog);
    EXPECT_EQ(host::avWinModelessWindows().size(), windows);

    // Help without books: the missing-book box.
    vt::ScopedEnv env;
    env.set("CARTELLE_DATA", folder_->pathOf("no-install"));
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scope(answerer);
    wxCommandEvent help(wxEVT_BUTTON, wxID_CONTEXT_HELP);
    dialog->GetEventHandler()->ProcessEvent(help);
    ASSERT_EQ(answerer.boxes().size(), 1u);

    // The user's Close button.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(inWindowTable(window));
    EXPECT_EQ(plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view)), nullptr);
    host::windowsServeEvents();

    // A new command makes a new dialog.
    libacro::procs::propertiesDialog(nullptr);
    dialog = plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(inWindowTable(dialog->GetHandle()));
}

TEST_F(FilePropertiesDialog, DocumentsEndClosesItsDialogAndLeavesTheWindowTable) {
    host::AVDoc view;
    plugin::CartelleFilePropertiesDialog* dialog = openAndShow(view);
    ASSERT_NE(dialog, nullptr);
    void* window = dialog->GetHandle();
    const host::PDDoc document = host::avDocGetPDDoc(view);
    ASSERT_TRUE(inWindowTable(window));

    host::avDocClose(view);
    EXPECT_FALSE(inWindowTable(window));
    EXPECT_EQ(plugin::filePropertiesDialogFor(document), nullptr);
    host::windowsServeEvents();
}

// onDocumentEnds is registered once for all dialogs and taken back at
// unload: a dialog left over afterwards no longer hears of its document's
// end.
TEST_F(FilePropertiesDialog, DocumentEndsIsRegisteredOnceAndRemovedAtUnload) {
    host::AVDoc first;
    host::AVDoc second;
    ASSERT_NE(openAndShow(first), nullptr);
    ASSERT_NE(openAndShow(second), nullptr);
    plugin::endFilePropertiesDialogs();
    EXPECT_EQ(plugin::filePropertiesDialogFor(host::avDocGetPDDoc(first)), nullptr);
    EXPECT_EQ(plugin::filePropertiesDialogFor(host::avDocGetPDDoc(second)), nullptr);

    const host::PDDoc document = host::avDocGetPDDoc(first);
    auto* leftOver = new plugin::CartelleFilePropertiesDialog(document, nullptr);
    leftOver->registerWithHost();
    void* window = leftOver->GetHandle();
    host::avDocClose(first);
    EXPECT_EQ(plugin::filePropertiesDialogFor(document), leftOver);
    EXPECT_TRUE(inWindowTable(window));
    delete leftOver;
    EXPECT_FALSE(inWindowTable(window));
}

} // namespace
