// The Identify window over the map with embedded feature data on a
// (virtual) display: the keyword search against sqlite3's GLOB on the
// extracted GeoPackage, checking tables and columns, the remembered
// offset, the window's safe end when its document is saved or closed, and
// the chosen hit outlined on its page.
#include "geokit/GpkgDataSource.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/support/FeatureMapFixture.h"
#include "platform/ShellOpen.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/ShownMessageDialog.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/FeatureSelectionTool.h"
#include "viewtools/GeoTool.h"
#include "viewtools/IdentifyWindow.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/gui/FeatureMapViewFixture.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/collpane.h>
#include <wx/grid.h>
#include <wx/hyperlink.h>
#include <wx/srchctrl.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::orvanta::opencartelle::IdentifyGridRow;
using vantorel::orvanta::opencartelle::OpenCartelleDlg;
using vantorel::orvanta::opencartelle::OpenCartelleTreeItemData;
using vantorel::testing::FeatureMapFixture;
using vantorel::testing::TableFids;
namespace opencartelle = vantorel::orvanta::opencartelle;

using viewtools_gui_test::pageReferences;

std::string identifyUtf8(const wxString& text) { return text.utf8_string(); }

// The label of the "Results" pane as GTK shows it.
std::string paneLabel(wxCollapsiblePane* pane) {
    const gchar* label = gtk_expander_get_label(GTK_EXPANDER(pane->GetHandle()));
    return label ? label : "";
}

void forEachChild(wxTreeCtrl* tree, const wxTreeItemId& item, const std::function<void(const wxTreeItemId&)>& visit) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        visit(child);
}

wxTreeItemId childLabelled(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& label) {
    wxTreeItemId found;
    forEachChild(tree, item, [&](const wxTreeItemId& child) {
        if (!found.IsOk() && identifyUtf8(tree->GetItemText(child)) == label)
            found = child;
    });
    return found;
}

// The attributes of the first feature ogrinfo reads with the SQL, by name
// (its "  name (Type) = value" lines).
std::map<std::string, std::string> ogrAttributes(const std::string& package, const std::string& sql) {
    const vantorel::testing::CommandResult read = vantorel::testing::runCommand(
        "ogrinfo -ro -q -dialect SQLite -sql " + vantorel::testing::shellQuoted(sql) + " " +
        vantorel::testing::shellQuoted(package) + " 2>&1");
    EXPECT_TRUE(read.ok()) << read.output;
    std::map<std::string, std::string> attributes;
    size_t start = 0;
    while (start < read.output.size()) {
        size_t end = read.output.find('\n', start);
        if (end == std::string::npos)
            end = read.output.size();
        const std::string line = read.output.substr(start, end - start);
        start = end + 1;
        const size_t type = line.find(" ("), equals = line.find(") = ");
        if (line.rfind("  ", 0) != 0 || type == std::string::npos || equals == std::string::npos || equals < type)
            continue;
        const std::string name = line.substr(2, type - 2);
        if (attributes.count(name) == 0)
            attributes[name] = line.substr(equals + 4);
    }
    return attributes;
}

// What the question of an edit showed.
struct EditQuestion {
    bool asked = false;
    bool windowHidden = false;
    std::string caption;
    std::string text;
};

class IdentifyWindowTest : public viewtools_gui_test::FeatureMapViewTest {
protected:
    OpenCartelleDlg& openWindow() {
        opencartelle::openIdentifyDialog();
        host::windowsServeEvents();
        OpenCartelleDlg* window = opencartelle::frontIdentifyDialog();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    wxPoint frameCorner() const {
        const host::AVDevRect frame = host::avWindowGetFrame(host::avDocGetWindow(view_));
        return wxPoint(frame.left, frame.top);
    }
    // The extracted package the document's feature record searches.
    std::string extractedPackage() const {
        return std::string(vantorel::acrokit::featureIndexFor(*document()).tempFolder().c_str()) + "features.gpkg";
    }

    // Enter in the search control, as wx on GTK delivers it.
    static void search(OpenCartelleDlg& window, const std::string& text) {
        wxSearchCtrl* control = window.searchControl();
        control->ChangeValue(wxString::FromUTF8(text.c_str()));
        wxCommandEvent event(wxEVT_SEARCH, control->GetId());
        event.SetEventObject(control);
        event.SetString(control->GetValue());
        control->GetEventHandler()->ProcessEvent(event);
    }
    static void followLink(OpenCartelleDlg& window, wxHyperlinkCtrl* link) {
        wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(event);
        (void)window;
    }
    static void clickStateImage(OpenCartelleDlg& window, const wxTreeItemId& item) {
        wxTreeEvent event(wxEVT_TREE_STATE_IMAGE_CLICK, window.fieldsTree(), item);
        window.fieldsTree()->GetEventHandler()->ProcessEvent(event);
    }
    static void selectResult(OpenCartelleDlg& window, const wxTreeItemId& item) {
        window.resultsTree()->SelectItem(item);
        host::windowsServeEvents();
    }
    // The hits listed, by the table name of each row's layer (its fid is
    // its first key value).
    static TableFids listedFids(OpenCartelleDlg& window) {
        TableFids found;
        wxTreeCtrl* tree = window.resultsTree();
        forEachChild(tree, tree->GetRootItem(), [&](const wxTreeItemId& table) {
            forEachChild(tree, table, [&](const wxTreeItemId& row) {
                auto* data = static_cast<OpenCartelleTreeItemData*>(tree->GetItemData(row));
                EXPECT_TRUE(data && data->layer && !data->keyValues.empty());
                if (data && data->layer && !data->keyValues.empty())
                    found[data->layer->tableName().c_str()].insert(std::stoll(data->keyValues.front().c_str()));
            });
        });
        return found;
    }
    static size_t rowCount(const TableFids& fids) {
        size_t count = 0;
        for (const auto& [table, ids] : fids)
            count += ids.size();
        return count;
    }
    // The result row labelled with the feature's name.
    static wxTreeItemId resultRow(OpenCartelleDlg& window, const std::string& name) {
        wxTreeCtrl* tree = window.resultsTree();
        wxTreeItemId found;
        forEachChild(tree, tree->GetRootItem(), [&](const wxTreeItemId& table) {
            if (!found.IsOk())
                found = childLabelled(tree, table, name);
        });
        EXPECT_TRUE(found.IsOk()) << name;
        return found;
    }

    // The device bounds of the polygons drawn after the view's colour was
    // set to red, up to the next colour.
    static std::vector<viewtools_gui_test::DeviceBox> redOutlines(host::AVPageView view) {
        const host::AVColor red{host::fixedFromDouble(1), 0, 0};
        std::vector<viewtools_gui_test::DeviceBox> outlines;
        bool drawingRed = false;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(view)) {
            if (record.kind == host::DrawKind::SetColor)
                drawingRed = record.color == red;
            else if (drawingRed && record.kind == host::DrawKind::Polygon && record.points.size() > 1)
                outlines.push_back(viewtools_gui_test::boundsOf(record.points));
        }
        return outlines;
    }
    // Whether a mark's appearance was drawn around the device point.
    static bool drewMarkAt(host::AVPageView view, const host::AVDevPoint& point) {
        for (const host::DrawRecord& record : host::avPageViewDrawLog(view))
            if (record.kind == host::DrawKind::DrawForm && record.rect.left < point.x && point.x < record.rect.right &&
                record.rect.top < point.y && point.y < record.rect.bottom)
                return true;
        return false;
    }
    // The grid row of the field; -1 when none.
    static int gridRowOf(OpenCartelleDlg& window, const std::string& field) {
        for (size_t i = 0; i < window.gridRows().size(); ++i)
            if (identifyUtf8(window.gridRows()[i].field) == field)
                return int(i);
        return -1;
    }
    // The fid of the hit labelled with the name.
    static std::string fidOf(OpenCartelleDlg& window, const std::string& name) {
        auto* data = static_cast<OpenCartelleTreeItemData*>(window.resultsTree()->GetItemData(resultRow(window, name)));
        return data && !data->keyValues.empty() ? data->keyValues.front().c_str() : "";
    }
    // Types the text into the value cell of the grid row and leaves the
    // cell, as a user does; the question that follows gets the response.
    static EditQuestion editValue(OpenCartelleDlg& window, int row, const std::string& text, int response) {
        EditQuestion question;
        wxTheApp->CallAfter([&question, &window, response] {
            GtkWidget* dialog = plugin_test::shownMessageDialog();
            if (!dialog)
                return;
            question.asked = true;
            question.windowHidden = !window.IsShown();
            const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
            question.caption = title ? title : "";
            gchar* message = nullptr;
            g_object_get(dialog, "text", &message, nullptr);
            question.text = message ? message : "";
            g_free(message);
            gtk_dialog_response(GTK_DIALOG(dialog), response);
        });
        wxGrid* grid = window.grid();
        grid->SetGridCursor(row, 1);
        grid->EnableCellEditControl();
        wxGridCellEditor* editor = grid->GetCellEditor(row, 1);
        static_cast<wxTextCtrl*>(editor->GetControl())->SetValue(wxString::FromUTF8(text.c_str()));
        editor->DecRef();
        grid->DisableCellEditControl();
        host::windowsServeEvents();
        return question;
    }
    bool needsSave() const { return (host::pdDocFlags(host::avDocGetPDDoc(view_)) & host::DocNeedsSave) != 0; }
};

// Letters with two cases become a bracket of both; everything else, the
// double quote and GLOB's own characters included, stays as typed.
TEST(IdentifySearchPattern, CaseInsensitiveGlob) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ab1", "[aA][bB]1"}, {"a\"b", "[aA]\"[bB]"}, {"*x?[", "*[xX]?["}, {"", ""}, {"1 2", "1 2"}};
    for (const auto& [text, pattern] : cases)
        EXPECT_EQ(identifyUtf8(OpenCartelleDlg::makeSearchPattern(text)), pattern) << text;
}

// The hits of each keyword are the rows sqlite3 finds with the same GLOB
// pattern in the extracted package, the table titled unlike its name
// included; the pane counts them; a quote is found as typed.
TEST_F(IdentifyWindowTest, HitsEqualSqliteGlob) {
    OpenCartelleDlg& window = openWindow();
    const std::string package = extractedPackage();
    for (const char* keyword : {"ab1", "main street", "\"", "http", "abc", "no such thing"}) {
        SCOPED_TRACE(keyword);
        search(window, keyword);
        const std::string pattern = "*" + identifyUtf8(OpenCartelleDlg::makeSearchPattern(keyword)) + "*";
        const TableFids expected = vantorel::testing::sqliteGlobFids(package, pattern, FeatureMapFixture::tables());
        const TableFids listed = listedFids(window);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(paneLabel(window.resultsPane()), "Results " + std::to_string(rowCount(expected)));
    }
    search(window, "\"");
    EXPECT_TRUE(listedFids(window).count("places"));
    EXPECT_TRUE(childLabelled(window.resultsTree(), window.resultsTree()->GetRootItem(),
                              FeatureMapFixture::titleOf("places"))
                    .IsOk());
}

// The fields tree lists the tables by title; a column checks its table, a
// table unchecks its columns, the root keeps no state; the count link
// follows; only the checked tables are searched, by name.
TEST_F(IdentifyWindowTest, CheckingTablesAndColumns) {
    OpenCartelleDlg& window = openWindow();
    wxTreeCtrl* tree = window.fieldsTree();
    const wxTreeItemId root = tree->GetRootItem();
    const wxTreeItemId places = childLabelled(tree, root, FeatureMapFixture::titleOf("places"));
    ASSERT_TRUE(places.IsOk());
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "All");
    EXPECT_EQ(window.checkedCount() + 1, int(tree->GetCount()));

    clickStateImage(window, root);
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "All");

    followLink(window, window.noneLink());
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "None");
    EXPECT_EQ(window.checkedCount(), 0);
    search(window, "abc");
    EXPECT_EQ(paneLabel(window.resultsPane()), "Results 0");

    clickStateImage(window, childLabelled(tree, places, "name"));
    clickStateImage(window, childLabelled(tree, places, "street"));
    EXPECT_EQ(tree->GetItemState(places), OpenCartelleDlg::kChecked);
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "3 Selected");
    EXPECT_EQ(window.checkedTables(), (std::vector<vantorel::toolkit::String>{"", "places"}));
    search(window, "main street");
    const TableFids listed = listedFids(window);
    EXPECT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed, vantorel::testing::sqliteGlobFids(extractedPackage(), "*[mM][aA][iI][nN] [sS][tT][rR][eE][eE][tT]*",
                                                        {"places"}));

    clickStateImage(window, places);
    EXPECT_EQ(tree->GetItemState(childLabelled(tree, places, "name")), OpenCartelleDlg::kUnchecked);
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "None");

    followLink(window, window.allLink());
    EXPECT_EQ(identifyUtf8(window.countLink()->GetLabel()), "All");
    search(window, "");
    EXPECT_EQ(paneLabel(window.resultsPane()), "Results 0");

    followLink(window, window.countLink());
    EXPECT_TRUE(window.fieldsPane()->IsCollapsed());
    EXPECT_FALSE(tree->IsShown());
}

// Closing remembers the offset from the document window: reopened after
// the document window moved, the window keeps it (here beside the viewer,
// where the tall window covers neither the menus nor the coordinate
// displays); a place off the screen is not remembered.
TEST_F(IdentifyWindowTest, ReopensAtTheRememberedOffset) {
    host::driver::moveWindow(view_, 150, 120);
    host::windowsServeEvents();
    // Beside the viewer (wider than its page view, for its toolbars) at the
    // screen's top: the tall window fits there.
    const wxPoint offset(700, -frameCorner().y);
    OpenCartelleDlg& first = openWindow();
    first.Move(frameCorner() + offset);
    host::windowsServeEvents();
    const wxWeakRef<OpenCartelleDlg> closed(&first);
    first.Close();
    EXPECT_EQ(document()->properties().find(plotwise::notification::kIdentifyDialogKey), nullptr);
    host::windowsServeEvents();
    EXPECT_FALSE(closed);

    host::driver::moveWindow(view_, 0, 120);
    host::windowsServeEvents();
    OpenCartelleDlg& again = openWindow();
    EXPECT_EQ(again.GetPosition(), frameCorner() + offset);
    again.Move(100000, 100000);
    again.Close();
    host::windowsServeEvents();
    // Not remembered: the place does not fit.
    EXPECT_EQ(openWindow().GetPosition(), frameCorner() + offset);
}

// A chosen hit is outlined in red on its page only: a polygon by its
// outline, a point by the location mark; choosing another hit, or closing
// the window, loses the selection and releases its page.
TEST_F(IdentifyWindowTest, ChosenHitOutlinedOnItsPage) {
    OpenCartelleDlg& window = openWindow();
    const host::PDDoc pdDoc = host::avDocGetPDDoc(view_);
    const int held = pageReferences(pdDoc, 0);
    search(window, "field");
    selectResult(window, resultRow(window, "field"));
    ASSERT_EQ(host::avViewSelectionType(pageView()), vantorel::viewtools::featureSelectionType());
    EXPECT_EQ(pageReferences(pdDoc, 0), held + 1);

    const vantorel::testing::FeatureMapFeature& field = FeatureMapFixture::feature("field");
    const auto device = [&](double x, double y) {
        return host::avPageViewPointToDevice(pageView(), host::FixedPoint{host::fixedFromDouble(x),
                                                                          host::fixedFromDouble(y)});
    };
    const host::AVDevPoint a = device(field.left, field.top), b = device(field.right, field.bottom);
    const viewtools_gui_test::DeviceBox expected{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                 std::max(a.y, b.y)};
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        host::driver::goToPage(view_, page);
        host::avPageViewClearDrawLog(pageView());
        host::driver::draw(view_);
        const std::vector<viewtools_gui_test::DeviceBox> red = redOutlines(pageView());
        if (page == 0) {
            EXPECT_EQ(red, std::vector<viewtools_gui_test::DeviceBox>{expected});
        } else {
            EXPECT_TRUE(red.empty());
        }
    }
    host::driver::goToPage(view_, 0);

    search(window, "abc spring");
    selectResult(window, resultRow(window, "abc spring"));
    EXPECT_EQ(pageReferences(pdDoc, 0), held + 1) << "the previous selection's page released";
    const vantorel::testing::FeatureMapFeature& spring = FeatureMapFixture::feature("abc spring");
    host::avPageViewClearDrawLog(pageView());
    host::driver::draw(view_);
    EXPECT_TRUE(redOutlines(pageView()).empty());
    EXPECT_TRUE(drewMarkAt(pageView(), device(spring.x, spring.y)));

    window.Close();
    EXPECT_EQ(host::avViewSelectionType(pageView()), host::Atom());
    EXPECT_EQ(pageReferences(pdDoc, 0), held);
}

// Saving uncaches the document: the window goes at once, its selection and
// outline with it, and Identify afterwards opens a fresh window on the
// saved document's tables; closing the document ends the window the same
// way.
TEST_F(IdentifyWindowTest, SaveOrCloseEndsTheWindow) {
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "close");
        if (!save) {
            host::driver::close(view_);
            view_ = openMap(path_);
        }
        OpenCartelleDlg& window = openWindow();
        search(window, "abc");
        selectResult(window, resultRow(window, "islands abc"));
        ASSERT_EQ(host::avViewSelectionType(pageView()), vantorel::viewtools::featureSelectionType());
        const wxWeakRef<OpenCartelleDlg> kept(&window);
        if (save)
            host::driver::save(view_);
        else
            host::driver::close(view_);
        ASSERT_TRUE(kept);  // deleted when wx is idle, not inside the host's notification
        EXPECT_FALSE(kept->IsShown());
        EXPECT_TRUE(kept->resultRefs().empty());
        EXPECT_FALSE(kept->currentLayer());
        if (save) {
            EXPECT_EQ(host::avViewSelectionType(pageView()), host::Atom());
        }
        host::windowsServeEvents();
        EXPECT_FALSE(kept);
        if (!save)
            continue;
        OpenCartelleDlg& fresh = openWindow();
        EXPECT_NE(&fresh, &window);
        EXPECT_TRUE(childLabelled(fresh.fieldsTree(), fresh.fieldsTree()->GetRootItem(),
                                  FeatureMapFixture::titleOf("places"))
                        .IsOk());
        search(fresh, "abc");
        EXPECT_EQ(listedFids(fresh), vantorel::testing::sqliteGlobFids(extractedPackage(), "*[aA][bB][cC]*",
                                                                        FeatureMapFixture::tables()));
    }
}

// The link marker is the four lower-case letters anywhere in the value.
TEST(IdentifyGridRowTest, LinkMarker) {
    const std::pair<const char*, bool> cases[] = {{"http://example.org", true},
                                                  {"see xhttpx here", true},
                                                  {"HTTP://EXAMPLE.ORG", false},
                                                  {"htp", false},
                                                  {"", false}};
    for (const auto& [value, link] : cases)
        EXPECT_EQ(IdentifyGridRow("link", value).isLink, link) << value;
}

// A chosen hit's attributes are what ogrinfo reads for its fid; the fid and
// geometry rows are hidden; the value holding the search text is yellow,
// a link in link colour, and a double click opens only a web address.
TEST_F(IdentifyWindowTest, ChosenHitShowsItsAttributes) {
    OpenCartelleDlg& window = openWindow();
    search(window, "main");
    // The search's first hit is shown at once.
    ASSERT_GT(window.gridRows().size(), 2u);
    selectResult(window, resultRow(window, "Town hall"));
    const std::string fid = fidOf(window, "Town hall");
    const std::map<std::string, std::string> expected =
        ogrAttributes(extractedPackage(), "SELECT * FROM places WHERE fid = " + fid);
    ASSERT_FALSE(expected.empty());

    wxGrid* grid = window.grid();
    const std::vector<IdentifyGridRow>& rows = window.gridRows();
    ASSERT_EQ(grid->GetNumberRows(), int(rows.size()));
    EXPECT_EQ(identifyUtf8(rows[0].field), "fid");
    EXPECT_EQ(identifyUtf8(rows[0].value), fid);
    EXPECT_FALSE(grid->IsRowShown(0));
    EXPECT_FALSE(grid->IsRowShown(1));
    for (int r = 2; r < grid->GetNumberRows(); ++r) {
        const std::string field = identifyUtf8(rows[size_t(r)].field);
        SCOPED_TRACE(field);
        EXPECT_TRUE(grid->IsRowShown(r));
        EXPECT_EQ(identifyUtf8(grid->GetCellValue(r, 0)), field);
        EXPECT_EQ(identifyUtf8(grid->GetCellValue(r, 1)), expected.count(field) ? expected.at(field) : "<missing>");
        EXPECT_TRUE(grid->IsReadOnly(r, 0));
        EXPECT_FALSE(grid->IsReadOnly(r, 1));
        EXPECT_NE(grid->GetCellBackgroundColour(r, 0), *wxYELLOW);
        EXPECT_EQ(grid->GetCellBackgroundColour(r, 1) == *wxYELLOW, field == "street");
        EXPECT_EQ(grid->GetCellTextColour(r, 1) == wxColour(0, 0, 100), field == "link");
    }

    platform::RecordingShellOpener opener;
    const platform::ScopedShellOpener opening(opener);
    const int link = gridRowOf(window, "link");
    ASSERT_GE(link, 2);
    for (int column : {0, 1}) {
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, link, column);
        grid->GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(opener.opened(), std::vector<std::string>{expected.at("link")});
    // Marked as links, but no web addresses.
    window.showFields({IdentifyGridRow("fid", "1"), IdentifyGridRow("geom", ""),
                       IdentifyGridRow("a", "xhttp://example.org"), IdentifyGridRow("b", "httpfoo")});
    window.openLinkOfRow(2);
    window.openLinkOfRow(3);
    window.openLinkOfRow(7);
    EXPECT_EQ(opener.opened().size(), 1u);

    // A web address the desktop does not open (no browser) is shown in a box.
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    opener.queueAnswer(false);
    window.showFields({IdentifyGridRow("fid", "1"), IdentifyGridRow("geom", ""),
                       IdentifyGridRow("a", "https://example.invalid/a b")});
    window.openLinkOfRow(2);
    EXPECT_EQ(opener.opened().size(), 2u);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_NE(answerer.boxes()[0].text.find("\nhttps://example.invalid/a b"), std::string::npos)
        << answerer.boxes()[0].text;
}

// Activating a hit centres the view on the centroid ogrinfo computes and
// outlines the hit again; the root or a table item clears the outline but
// leaves the grid alone.
TEST_F(IdentifyWindowTest, ActivationCentresOnTheCentroid) {
    OpenCartelleDlg& window = openWindow();
    search(window, "field");
    const wxTreeItemId field = resultRow(window, "field");
    selectResult(window, field);
    const std::map<std::string, std::string> centroid =
        ogrAttributes(extractedPackage(), "SELECT ST_X(ST_Centroid(geom)) AS x, ST_Y(ST_Centroid(geom)) AS y "
                                          "FROM features WHERE fid = " + fidOf(window, "field"));
    ASSERT_EQ(centroid.size(), 2u);
    const double pageX = (std::stod(centroid.at("x")) - FeatureMapFixture::kWest) / FeatureMapFixture::kMetresPerPoint;
    const double pageY = (std::stod(centroid.at("y")) - FeatureMapFixture::kSouth) / FeatureMapFixture::kMetresPerPoint;

    host::driver::goToPage(view_, 1);
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, window.resultsTree(), field);
    window.resultsTree()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(host::avPageViewGetPageNum(pageView()), 0);
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView());
    const host::AVDevPoint centre = host::avPageViewPointToDevice(
        pageView(), host::FixedPoint{host::fixedFromDouble(pageX), host::fixedFromDouble(pageY)});
    EXPECT_NEAR(centre.x, (aperture.left + aperture.right) / 2, 1);
    EXPECT_NEAR(centre.y, (aperture.top + aperture.bottom) / 2, 1);
    EXPECT_EQ(host::avViewSelectionType(pageView()), vantorel::viewtools::featureSelectionType());
    host::avPageViewClearDrawLog(pageView());
    host::driver::draw(view_);
    EXPECT_EQ(redOutlines(pageView()).size(), 1u);

    const std::vector<IdentifyGridRow> shown = window.gridRows();
    const wxTreeItemId table = window.resultsTree()->GetItemParent(field);
    selectResult(window, table);
    EXPECT_EQ(host::avViewSelectionType(pageView()), host::Atom());
    ASSERT_EQ(window.gridRows().size(), shown.size());
    EXPECT_EQ(window.gridRows()[2].value, shown[2].value);
}

// An edited value is asked about with the window hidden: No leaves the
// file and the cell; Yes writes it by fid as typed (a quote stays single)
// and marks the document, which then saves it into the PDF; a write that
// another connection's lock blocks keeps the old value and tells why.
TEST_F(IdentifyWindowTest, EditedValueWrittenBackByFid) {
    OpenCartelleDlg& window = openWindow();
    search(window, "town hall");
    selectResult(window, resultRow(window, "Town hall"));
    // The working copy the edits go to.
    auto* source = dynamic_cast<vantorel::geokit::GpkgDataSource*>(window.currentLayer()->dataSource());
    ASSERT_NE(source, nullptr);
    const std::string package = source->workingFilePath().c_str();
    const std::string fid = fidOf(window, "Town hall");
    const std::string query = "SELECT name FROM places WHERE fid = " + fid;
    const int name = gridRowOf(window, "name");
    ASSERT_GE(name, 2);
    host::pdDocClearFlags(host::avDocGetPDDoc(view_), host::DocNeedsSave);

    const EditQuestion declined = editValue(window, name, "Declined", GTK_RESPONSE_NO);
    EXPECT_TRUE(declined.asked);
    EXPECT_TRUE(declined.windowHidden);
    EXPECT_EQ(declined.caption, "Apply Changes");
    EXPECT_EQ(declined.text, "Do you want to apply your changes?");
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(identifyUtf8(window.grid()->GetCellValue(name, 1)), "Town hall");
    EXPECT_EQ(ogrAttributes(package, query)["name"], "Town hall");
    EXPECT_FALSE(needsSave());

    const std::string typed = "Town \"New\" hall";
    EXPECT_TRUE(editValue(window, name, typed, GTK_RESPONSE_YES).asked);
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(identifyUtf8(window.grid()->GetCellValue(name, 1)), typed);
    EXPECT_EQ(ogrAttributes(package, query)["name"], typed);
    EXPECT_TRUE(needsSave());

    // An exclusive lock blocks reading the row again; a reserved one only
    // the write.
    for (const char* lock : {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;"}) {
        SCOPED_TRACE(lock);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(package.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
        platform::RecordingAnswerer answerer;
        {
            const platform::ScopedAnswerer answering(answerer);
            EXPECT_TRUE(editValue(window, name, "Blocked", GTK_RESPONSE_YES).asked);
        }
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(identifyUtf8(window.grid()->GetCellValue(name, 1)), typed);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_NE(answerer.boxes()[0].text.find("locked"), std::string::npos) << answerer.boxes()[0].text;
        EXPECT_EQ(ogrAttributes(package, query)["name"], typed);
    }

    const std::string saved = folder().pathOf("edited.pdf");
    host::driver::saveAs(view_, saved);
    const std::string embedded = folder().pathOf("edited.gpkg");
    const vantorel::testing::CommandResult shown = vantorel::testing::runCommand(
        "qpdf --show-attachment=features.gpkg " + vantorel::testing::shellQuoted(saved) + " > " +
        vantorel::testing::shellQuoted(embedded));
    ASSERT_TRUE(shown.ok()) << shown.output;
    EXPECT_EQ(ogrAttributes(embedded, query)["name"], typed);
}

// The window's end brings back the tool active before the last one, unless
// that is the FeatureSelection tool.
TEST_F(IdentifyWindowTest, EndRestoresTheLastActiveTool) {
    const host::Atom selectionType = host::atomFromString(vantorel::viewtools::kFeatureSelectionToolType);
    // The fixture registers the tool as the plug-in's initialisation does.
    const host::AVTool selection = host::avAppGetToolByType(selectionType);
    ASSERT_TRUE(selection);
    const host::AVTool geoTool =
        host::avAppGetToolByType(host::atomFromString(vantorel::viewtools::kGeoToolType));
    ASSERT_TRUE(geoTool);
    for (const host::AVTool previous : {geoTool, selection}) {
        SCOPED_TRACE(host::atomToString(host::avToolType(previous)));
        host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
        host::avAppSetActiveTool(previous, true);
        host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
        openWindow().Close();
        host::windowsServeEvents();
        EXPECT_EQ(host::avAppGetActiveTool(), previous == geoTool ? geoTool : host::avAppGetDefaultTool());
    }
}

} // namespace
