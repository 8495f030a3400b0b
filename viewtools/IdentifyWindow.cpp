/*
 * Runs the window that searches the feature data of one geo document and shows, outlines and edits
 * a found feature. The fields tree chooses the tables, a search fills resultRefs_ and the results
 * tree, and selecting a hit reads its row again, outlines it on the page and lists its values in
 * the grid, whose edits go back to the data source. openIdentifyDialog enters the window in the
 * document's property map and OnClose takes it out. leaveDocument has to run while the document is
 * still there; it sets leaving_, which stops the handlers for hits and edits.
 */
#include "viewtools/IdentifyWindow.h"

#include "geokit/FeatureLayer.h"
#include "geokit/GeoDocCoordinate.h"
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"
#include "guikit/CloseControls.h"
#include "guikit/DialogLayout.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/DesktopOpen.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "viewtools/AnnotHighlighter.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/FeatureSelectionTool.h"

#include <ogr_geometry.h>

#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <iterator>
#include <locale>
#include <map>
#include <utility>

namespace vantorel::orvanta::opencartelle {

namespace {

using acrokit::IdentifyFeatureRef;
using acrokit::IdentifyResultGroup;
using libacro::AVDocManager;

using guikit::kDialogItemBorder;
// The height the trees and the grid ask for: their rows scroll there. Left
// to themselves they ask for all their rows, and a map with many fields
// would make the window taller than the screen.
constexpr int kIdentifyListHeight = 100;
// The tick strokes in checkBoxImage are fixed pixel positions inside this size; a change here
// needs new strokes there.
constexpr int kCheckBoxSize = 13;
// A remembered offset that does not fit on the screen gives way to this one.
// The URLs the window's links carry; the handler acts by them.
const char* const kAllUrl = "All";
const char* const kNoneUrl = "None";
// A fixed marker, not the text on screen: relabelCountLink changes the link's label, while
// OnHyperlink goes on recognising the link by this URL.
const char* const kCountUrl = "X Selected";

using guikit::translatedText;
using guikit::translatedUtf8;

String identifyString(const wxString& text) { return String(text.utf8_str().data()); }

toolkit::String identifyDialogKey() { return toolkit::String(plotwise::notification::kIdentifyDialogKey); }

// The offset of each window identifier from its document window, kept
// until the plug-in unloads.
std::map<int, wxPoint>& identifyPositions() {
    // Shared by the windows of all documents, so a window opened later under the same identifier
    // finds the offset that OnClose stored.
    static std::map<int, wxPoint> positions;
    return positions;
}

// A 13 x 13 check box, empty or ticked, drawn with a mask.
wxBitmap checkBoxImage(bool ticked) {
    wxBitmap image(kCheckBoxSize, kCheckBoxSize);
    {
        // The inner block ends the memory DC and so releases the bitmap; the mask below may be set
        // only once no DC has the bitmap selected.
        wxMemoryDC dc(image);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, kCheckBoxSize, kCheckBoxSize);
        if (ticked) {
            // The tick is two strokes, down to the right and then up, drawn a second time one
            // pixel lower so that it looks two pixels thick.
            dc.DrawLine(3, 6, 5, 9);
            dc.DrawLine(5, 9, 10, 3);
            dc.DrawLine(3, 7, 5, 10);
            dc.DrawLine(5, 10, 10, 4);
        }
    }
    // Nothing above draws in this colour, so the mask leaves the whole box opaque; it is there
    // because the image list is created with masks.
    image.SetMask(new wxMask(image, wxColour(1, 2, 3)));
    return image;
}

// The order of the two images fixes the meaning of the state numbers: state 0 shows the empty box
// and state 1 the ticked one. The caller takes over the list.
wxImageList* checkBoxImages() {
    const wxBitmap unchecked = checkBoxImage(false);
    auto* images = new wxImageList(unchecked.GetWidth(), unchecked.GetHeight(), true);
    images->Add(unchecked);
    images->Add(checkBoxImage(true));
    return images;
}

// The view's geo document when its document is cached (asking caches
// nothing).
acrokit::PdflGeoDoc* identifyGeoDocOf(host::AVDoc view) {
    if (!view || !host::avDocIsOpen(view))
        return nullptr;
    return libacro::cachedGeoDocOfView(AVDocManager::instance(), view);
}

host::AVPageView identifyPageViewOf(host::AVDoc view) {
    return view && host::avDocIsOpen(view) ? host::avDocGetPageView(view) : host::AVPageView();
}

// The label of a table: its layer's title, the name the document gives it;
// the table's own description titles every GeoPackage table alike.
wxString tableLabel(const IdentifyFeatureRef& reference) {
    if (reference.layer && !reference.layer->title().isEmpty())
        return guikit::wxFromString(reference.layer->title());
    return guikit::wxFromString(reference.results->table.title);
}

// The row's primary-key values in the order of its table's key columns.
std::vector<String> rowKeyValues(const geokit::DsQueryResults& results, const geokit::DsRow& row) {
    // A key column outside the row is skipped, so the list may be shorter than the table's key, or
    // empty. The values identify a row in two places: as the fid in identifyRereadRow and when
    // OnResultSelChanged matches a tree item to its row.
    std::vector<String> keys;
    for (int key : results.table.keyColumns)
        if (key >= 0 && size_t(key) < row.size())
            keys.push_back(row[size_t(key)].displayText());
    return keys;
}

// The label of a result row: its display column's value, else column 1's.
String rowLabel(const geokit::DsQueryResults& results, const geokit::DsRow& row) {
    // A display column of 0 or less counts as not set. With displayColumn 3 a row of five values
    // is labelled by value 3; with 0 it is labelled by value 1; a row of one value then gets an
    // empty label.
    const int display = results.table.columns.empty() || results.table.displayColumn <= 0
                            ? 1
                            : results.table.displayColumn;
    return size_t(display) < row.size() ? row[size_t(display)].displayText() : String();
}

// The page index of the map frame in its document; -1 when no page has it.
int pageIndexOf(const acrokit::PdflGeoDoc& document, const geokit::Mapframe& mapframe) {
    // Frames are compared by address, not by name, so the map frame has to belong to this very
    // document; a copy or a frame of another document gives -1.
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        const geokit::GeoPage* page = document.page(p);
        for (uint32_t m = 0; page && m < page->mapframeCount(); ++m)
            if (&page->mapframe(m) == &mapframe)
                return int(p);
    }
    return -1;
}

// The result row read again by its fid, with its geometry; null when it
// can no longer be read, the data source's message then in error when it
// gave one.
geokit::DsQueryResultsRef identifyRereadRow(const geokit::FeatureLayer& layer, const geokit::DsQueryResults& results,
                                            size_t row, String* error = nullptr) {
    if (row >= results.rows.size())
        return nullptr;
    // The first key value serves as the fid. A table without usable key columns gives no fid, and
    // the result is null with error left as it was.
    const std::vector<String> keys = rowKeyValues(results, results.rows[row]);
    if (keys.empty())
        return nullptr;
    // A successful result holds the row read again at the front of its rows, whatever index it had
    // in the search results; callers therefore use index 0 for it.
    geokit::DsQueryResultsRef fresh = layer.search(keys.front(), geokit::kWithGeometries, geokit::kMatchFeatureId);
    if (fresh && !fresh->rows.empty())
        return fresh;
    if (error && fresh)
        *error = fresh->error;
    return nullptr;
}

// One grid row per value of the result row, named by its column.
std::vector<IdentifyGridRow> identifyGridRowsOf(const geokit::DsQueryResults& results, size_t row) {
    std::vector<IdentifyGridRow> rows;
    if (row >= results.rows.size())
        return rows;
    const geokit::DsRow& values = results.rows[row];
    // One entry is made per value even when its column is unknown, with an empty name then. Entry
    // j thus stays value j of the row, which writeAttribute needs to change the right attribute.
    for (size_t j = 0; j < values.size(); ++j) {
        const String name = j < results.columns.size() && results.columns[j] ? results.columns[j]->name : String();
        rows.emplace_back(guikit::wxFromString(name), guikit::wxFromString(values[j].displayText()));
    }
    return rows;
}

// Asks whether an edited value is to be written back.
bool identifyAskToApply() {
    wxMessageDialog dialog(libacro::createHiddenParentFrame(), translatedText("Do you want to apply your changes?"),
                           translatedText("Apply Changes"), wxYES_NO | wxICON_QUESTION);
    return libacro::runModalDialog(&dialog) == wxID_YES;
}

void identifyShowWriteFailure(const wxString& text) {
    platform::MessageBoxRequest request;
    request.caption = translatedUtf8("Apply Changes");
    request.text = text.utf8_string();
    request.icon = platform::BoxIcon::Error;
    request.parent = libacro::createHiddenParentFrame();
    libacro::runModalMessageBox(request);
}

// The tool that was active before the Identify window's own tool comes
// back; the window's tool is never brought back by it.
void identifyRestoreLastTool() {
    try {
        const host::AVTool last = host::avAppGetLastActiveTool();
        if (last && host::avToolType(last) != host::atomFromString(viewtools::kFeatureSelectionToolType))
            host::avAppSetActiveTool(last, true);
    } catch (const host::Error&) {
        // The host no longer knows the tool: nothing to bring back.
    }
}

// Says that the link did not open, with the desktop's reason when it gave
// one, over the parent window when there is one.
void showLinkNotOpened(const std::string& link, const std::string& reason, wxWindow* parent = nullptr) {
    platform::MessageBoxRequest request;
    request.caption = guikit::productTitle().utf8_string();
    request.text = translatedUtf8("The link could not be opened.") + guikit::notOpenedLines(link, reason);
    request.parent = parent;
    libacro::runModalMessageBox(request);
}

} // namespace

// A result row carries its key values and its layer, by which OnResultSelChanged finds it again in
// resultRefs_. Items made by the other constructors have no layer and are not treated as hits.
OpenCartelleTreeItemData::OpenCartelleTreeItemData(std::vector<String> keys,
                                                   std::shared_ptr<geokit::FeatureLayer> rowLayer)
    : keyValues(std::move(keys)), layer(std::move(rowLayer)) {}

OpenCartelleTreeItemData::OpenCartelleTreeItemData(const String& table) : tableName(table) {}

// The test is loose, so a value such as "see http notes" is coloured as a link too; openLinkOfRow
// checks the start of the text before anything is opened.
IdentifyGridRow::IdentifyGridRow(const wxString& fieldName, const wxString& fieldValue)
    : field(fieldName), value(fieldValue), isLink(fieldValue.Contains("http")) {}

// ---- Construction -------------------------------------------------------------

OpenCartelleDlg::OpenCartelleDlg(wxWindow* parent, host::AVDoc document, int windowId, const wxString& title,
                                 const wxSize& size)
    : wxFrame(parent, windowId, title, wxDefaultPosition, size,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
                  wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR,
              "OpenCartelleDlg"),
      document_(document), windowId_(windowId), adoptedParent_(parent) {
    // The order matters from here on: the controls must exist before events are bound to them, and
    // the map-frame choice must be filled before the fields tree, which queries by the chosen
    // name. Placing comes last, when Fit has settled the size, so that a remembered position
    // replaces the centred one.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    buildControls(size);
    connectEvents();
    fillMapframeChoice();
    fillFieldsTree();
    SetSizer(mainSizer_);
    // Without a window manager there is no close box: the window's own
    // ways to close.
    guikit::addCloseButton(*this, *mainSizer_);
    guikit::closeOnEscape(*this);
    Layout();
    Fit();
    Centre(wxBOTH);
    placeWindow();
}

OpenCartelleDlg::~OpenCartelleDlg() {
    // From now on OnCellChanging returns at once, so an edit that the grid ends while it is being
    // taken down neither asks the user nor writes.
    editGuard_ = false;
    identifyRestoreLastTool();
    // Deleted without Destroy (wx's clean-up): the document may be open yet.
    leaveDocument();
    // The base class destroys the child controls after this class's members are gone. Events they
    // raise during that must no longer reach the handlers here.
    disconnectEvents();
    // The container goes after this window has left its children.
    if (adoptedParent_ && !adoptedParent_->IsBeingDeleted())
        adoptedParent_->Destroy();
}

void OpenCartelleDlg::buildControls(const wxSize&) {
    // The sizer is only attached to the window by SetSizer in the constructor, after the trees
    // have been filled; until then the pieces are collected in it.
    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    buildSearchPanel();
    mainSizer_->Add(searchPanel_, 1, wxALL | wxEXPAND, kDialogItemBorder);

    resultsPane_ = new wxCollapsiblePane(this, wxID_ANY, translatedText("Results"), wxDefaultPosition, wxDefaultSize,
                                         wxCP_DEFAULT_STYLE, wxDefaultValidator, "identifyResultsPane");
    wxWindow* results = resultsPane_->GetPane();
    resultsTree_ = new wxTreeCtrl(results, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS, wxDefaultValidator,
                                  "identifyResultsTree");
    auto* resultsSizer = new wxBoxSizer(wxVERTICAL);
    // The width stays at the default and only the height is fixed, so the sizer can still widen
    // and stretch the tree.
    resultsTree_->SetMinSize(wxSize(wxDefaultCoord, kIdentifyListHeight));
    resultsSizer->Add(resultsTree_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    results->SetSizer(resultsSizer);
    resultsPane_->Expand();
    mainSizer_->Add(resultsPane_, 1, wxALL | wxEXPAND, kDialogItemBorder);

    // The attributes of the chosen hit are shown in this pane.
    identifyPane_ = new wxCollapsiblePane(this, wxID_ANY, translatedText("Identify"), wxDefaultPosition, wxDefaultSize,
                                          wxCP_DEFAULT_STYLE, wxDefaultValidator, "identifyAttributesPane");
    wxWindow* attributes = identifyPane_->GetPane();
    grid_ = new wxGrid(attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "identifyGrid");
    // One cell is the empty form of the grid; clearGrid brings it back to this size and showFields
    // grows it from there.
    grid_->CreateGrid(1, 1);
    grid_->SetRowLabelSize(0);
    grid_->SetMinSize(wxSize(wxDefaultCoord, kIdentifyListHeight));
    auto* attributesSizer = new wxBoxSizer(wxVERTICAL);
    attributesSizer->Add(grid_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    attributes->SetSizer(attributesSizer);
    identifyPane_->Expand();
    mainSizer_->Add(identifyPane_, 1, wxALL | wxEXPAND, kDialogItemBorder);
}

void OpenCartelleDlg::buildSearchPanel() {
    searchPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    searchCtrl_ = new wxSearchCtrl(searchPanel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER, wxDefaultValidator, "identifySearch");
    searchCtrl_->SetDescriptiveText(translatedText("Search for keywords, etc"));
    column->Add(searchCtrl_, 0, wxALL | wxEXPAND, kDialogItemBorder);

    auto* paneRow = new wxBoxSizer(wxHORIZONTAL);
    // The doubled ampersand shows as a single one, since one alone would mark a keyboard shortcut.
    // The pane itself stays empty and acts as a switch: the fields tree is a child of the search
    // panel, and OnFieldsPaneChanged shows or hides it.
    fieldsPane_ = new wxCollapsiblePane(searchPanel_, wxID_ANY, translatedText("Fields && Tables"), wxDefaultPosition,
                                        wxDefaultSize, wxCP_DEFAULT_STYLE, wxDefaultValidator, "identifyFieldsPane");
    fieldsPane_->Expand();
    // Shows how many items of the fields tree are ticked and, when clicked, folds or unfolds that
    // tree. The label is replaced as soon as a tick changes.
    countLink_ = new wxHyperlinkCtrl(searchPanel_, wxID_ANY, translatedText("All"), kCountUrl, wxDefaultPosition,
                                     wxDefaultSize, wxHL_DEFAULT_STYLE, "identifyCountLink");
    mapframeCombo_ =
        new wxComboBox(searchPanel_, wxID_ANY, translatedText("MapFrame"), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                       wxCB_DROPDOWN | wxCB_READONLY, wxDefaultValidator, "identifyMapframe");
    paneRow->Add(fieldsPane_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    paneRow->Add(countLink_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    paneRow->Add(mapframeCombo_, 1, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    column->Add(paneRow, 0, wxEXPAND);

    auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
    linkRow->Add(new wxStaticText(searchPanel_, wxID_ANY, translatedText("Selected:")), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    allLink_ = new wxHyperlinkCtrl(searchPanel_, wxID_ANY, translatedText("All"), kAllUrl, wxDefaultPosition,
                                   wxDefaultSize, wxHL_DEFAULT_STYLE, "identifyAllLink");
    noneLink_ = new wxHyperlinkCtrl(searchPanel_, wxID_ANY, translatedText("None"), kNoneUrl, wxDefaultPosition,
                                    wxDefaultSize, wxHL_DEFAULT_STYLE, "identifyNoneLink");
    linkRow->Add(allLink_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    linkRow->Add(noneLink_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    column->Add(linkRow, 0, wxEXPAND);

    fieldsTree_ = new wxTreeCtrl(searchPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, wxDefaultValidator, "identifyFieldsTree");
    // Assign, unlike Set, hands the image list to the tree, which deletes it with itself.
    fieldsTree_->AssignStateImageList(checkBoxImages());
    fieldsTree_->SetMinSize(wxSize(wxDefaultCoord, kIdentifyListHeight));
    column->Add(fieldsTree_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    searchPanel_->SetSizer(column);
}

// Events from links, the choice and the search box are command events, which travel up to the
// window, so they are bound here once. The trees, panes and grid get their handlers directly,
// which keeps the two trees' selection and state events apart.
void OpenCartelleDlg::connectEvents() {
    Bind(wxEVT_HYPERLINK, &OpenCartelleDlg::OnHyperlink, this);
    Bind(wxEVT_COMBOBOX, &OpenCartelleDlg::OnMapframeChoice, this);
    // wx on GTK raises the search event for Enter; other ports the Enter
    // event: both search.
    Bind(wxEVT_TEXT_ENTER, &OpenCartelleDlg::OnSearch, this);
    Bind(wxEVT_SEARCH, &OpenCartelleDlg::OnSearch, this);
    Bind(wxEVT_CLOSE_WINDOW, &OpenCartelleDlg::OnClose, this);
    fieldsPane_->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnFieldsPaneChanged, this);
    resultsPane_->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnPaneChanged, this);
    identifyPane_->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnPaneChanged, this);
    fieldsTree_->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &OpenCartelleDlg::OnFieldsTreeStateImageClick, this);
    resultsTree_->Bind(wxEVT_TREE_SEL_CHANGED, &OpenCartelleDlg::OnResultSelChanged, this);
    resultsTree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &OpenCartelleDlg::OnResultActivated, this);
    grid_->Bind(wxEVT_GRID_CELL_CHANGING, &OpenCartelleDlg::OnCellChanging, this);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &OpenCartelleDlg::onGridDoubleClick, this);
}

// Has to mirror the handlers bound directly to child controls in connectEvents: one added there
// needs its Unbind here, or it could be called while the window is being destroyed.
void OpenCartelleDlg::disconnectEvents() {
    Unbind(wxEVT_CLOSE_WINDOW, &OpenCartelleDlg::OnClose, this);
    fieldsPane_->Unbind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnFieldsPaneChanged, this);
    resultsPane_->Unbind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnPaneChanged, this);
    identifyPane_->Unbind(wxEVT_COLLAPSIBLEPANE_CHANGED, &OpenCartelleDlg::OnPaneChanged, this);
    fieldsTree_->Unbind(wxEVT_TREE_STATE_IMAGE_CLICK, &OpenCartelleDlg::OnFieldsTreeStateImageClick, this);
    resultsTree_->Unbind(wxEVT_TREE_SEL_CHANGED, &OpenCartelleDlg::OnResultSelChanged, this);
    resultsTree_->Unbind(wxEVT_TREE_ITEM_ACTIVATED, &OpenCartelleDlg::OnResultActivated, this);
    grid_->Unbind(wxEVT_GRID_CELL_CHANGING, &OpenCartelleDlg::OnCellChanging, this);
    grid_->Unbind(wxEVT_GRID_CELL_LEFT_DCLICK, &OpenCartelleDlg::onGridDoubleClick, this);
}

void OpenCartelleDlg::placeWindow() {
    // The offset is relative to the document's frame, as OnClose stored it. Without an entry the
    // optional stays empty and placeFloatingWindow gets no offset to apply.
    const auto remembered = identifyPositions().find(windowId_);
    std::optional<libacro::PlacePoint> offset;
    if (remembered != identifyPositions().end())
        offset = libacro::PlacePoint{remembered->second.x, remembered->second.y};
    libacro::placeFloatingWindow(this, document_, offset);
}

void OpenCartelleDlg::showModeless() {
    libacro::showOnScreen(this);
    // The handle is registered with the host once; showing the window a second time finds
    // registeredHandle_ set and leaves the registration alone. leaveDocument undoes it.
    if (!registeredHandle_ && GetHandle()) {
        registeredHandle_ = GetHandle();
        host::avWinRegisterModeless(registeredHandle_);
    }
}

// ---- The document --------------------------------------------------------------

acrokit::FeatureIndex* OpenCartelleDlg::featureIndex() const {
    // Once the window is leaving, nothing may reach the index again, even though the document
    // could still be open. Callers take null as nothing to search or list.
    if (leaving_)
        return nullptr;
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    if (!geoDoc)
        return nullptr;
    return &acrokit::loadedFeatureIndexFor(*geoDoc);
}

// wx deletes a top-level window later, from its idle handling, so between this call and the
// destructor the object still exists. It lets go of the document and hides at once, and leaving_
// keeps a second call from repeating that.
bool OpenCartelleDlg::Destroy() {
    if (!leaving_) {
        leaveDocument();
        Hide();
    }
    return wxFrame::Destroy();
}

// Whoever destroys the window (its own close, or the shell, which takes the
// entry out first), the document is still there now: what the window shows
// on its page goes, and so does everything that points into its data.
void OpenCartelleDlg::leaveDocument() {
    if (leaving_)
        return;
    // Set before anything is cleared: emptying the trees below can raise selection events, and
    // their handler must return instead of looking up a hit in data that is being released.
    leaving_ = true;
    unregisterModeless();
    // Needs document_ to find the page view, so it comes before the member is reset at the end.
    clearSelection();
    if (highlighter_) {
        highlighter_->redraw();
        highlighter_.reset();
        libacro::redrawPageView(libacro::activePageView());
    }
    resultsTree_->DeleteAllItems();
    fieldsTree_->DeleteAllItems();
    // The result references, the current layer and the current results share ownership of document
    // data; releasing them here keeps the waiting window from holding that data after the document
    // has closed.
    resultRefs_.clear();
    selectedOutlines_.clear();
    currentLayer_.reset();
    currentResults_.reset();
    hasPoint_ = false;
    document_ = host::AVDoc();
}

void OpenCartelleDlg::unregisterModeless() { libacro::unregisterModelessQuietly(registeredHandle_); }

void OpenCartelleDlg::clearSelection() {
    // A view whose document is no longer open gives no page view, and there is then nothing to
    // clear. This makes the call harmless during a late clean-up.
    const host::AVPageView view = identifyPageViewOf(document_);
    if (!view)
        return;
    libacro::eraseLocationMark(view);
    // Another kind of selection (a text, an annotation) is the user's.
    if (host::avViewSelectionType(view) == viewtools::featureSelectionType())
        viewtools::clearFeatureSelection(view);
    libacro::redrawPageView(view);
}

// ---- Map frames and the fields tree ----------------------------------------------

void OpenCartelleDlg::fillMapframeChoice() {
    // Lists a map frame when some layer is bound to a frame of its name or to no frame at all. One
    // unbound layer is therefore enough to list each frame. The inner break keeps a frame from
    // being added once per matching layer.
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    acrokit::FeatureIndex* index = featureIndex();
    if (!geoDoc || !index || index->layers().empty())
        return;
    for (uint32_t p = 0; p < geoDoc->pageCount(); ++p) {
        const geokit::GeoPage* page = geoDoc->page(p);
        for (uint32_t m = 0; page && m < page->mapframeCount(); ++m) {
            const String& name = page->mapframe(m).name();
            for (const geokit::FeatureLayer* layer : index->layers()) {
                if (!layer->mapframe() || layer->mapframe()->name() == name) {
                    mapframeCombo_->Append(guikit::wxFromString(name));
                    break;
                }
            }
        }
    }
    const geokit::GeoPage* first = geoDoc->pageCount() ? geoDoc->page(0) : nullptr;
    if (first && first->mapframeCount()) {
        const uint32_t largest = first->largestMapframeIndex();
        if (largest < mapframeCombo_->GetCount())
            mapframeCombo_->SetSelection(int(largest));
    }
}

void OpenCartelleDlg::fillFieldsTree() {
    fieldsTree_->DeleteAllItems();
    // Counts ticked tables and columns together. It must start at zero with the emptied tree,
    // because setItemCheckState adds one for each item ticked below.
    checkedCount_ = 0;
    std::vector<IdentifyFeatureRef> tables;
    // The pattern "*" with no table list asks for the tables of the chosen map frame; only their
    // names and columns are used here, not their rows.
    if (acrokit::FeatureIndex* index = featureIndex())
        index->queryLayer(tables, "*", identifyString(mapframeCombo_->GetValue()), true, {});
    // The root shows the map frame's name and gets no check box: setItemCheckState ignores it, and
    // relabelCountLink allows for it in its sum.
    fieldsRoot_ = fieldsTree_->AddRoot(mapframeCombo_->GetValue(), -1, -1, new OpenCartelleTreeItemData());
    for (const IdentifyFeatureRef& reference : tables) {
        if (!reference.results)
            continue;
        // The label is meant for reading and may be a layer title, so the table's real name is
        // kept in the item's data, where checkedTables picks it up.
        const geokit::DsTable& table = reference.results->table;
        const wxTreeItemId tableItem = fieldsTree_->AppendItem(fieldsRoot_, tableLabel(reference), -1, -1,
                                                               new OpenCartelleTreeItemData(table.name));
        setItemCheckState(tableItem, kChecked);
        for (const geokit::DsColumnRef& column : reference.results->columns) {
            if (!column)
                continue;
            const wxTreeItemId columnItem = fieldsTree_->AppendItem(tableItem, guikit::wxFromString(column->name), -1,
                                                                    -1, new OpenCartelleTreeItemData());
            setItemCheckState(columnItem, kChecked);
        }
    }
    fieldsTree_->ExpandAll();
    highlightMapframe();
}

void OpenCartelleDlg::highlightMapframe() {
    // Gives the highlighter the outline of each frame whose name equals the chosen one, on
    // whichever page it lies. The highlighter is made on first use and lives until leaveDocument.
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    if (!geoDoc || leaving_)
        return;
    if (!highlighter_)
        highlighter_ = std::make_unique<viewtools::AnnotHighlighter>(true);
    const String chosen = identifyString(mapframeCombo_->GetValue());
    for (uint32_t p = 0; p < geoDoc->pageCount(); ++p) {
        const geokit::GeoPage* page = geoDoc->page(p);
        for (uint32_t m = 0; page && m < page->mapframeCount(); ++m)
            if (page->mapframe(m).name() == chosen)
                highlighter_->setPolygon(int32_t(p), page->mapframe(m).outline());
    }
}

// Sets one item's box and keeps checkedCount_ and the related items in step. Ticking a column also
// ticks its table; unticking a table also unticks its columns. Unticking the last ticked column
// leaves the table ticked.
void OpenCartelleDlg::setItemCheckState(const wxTreeItemId& item, int state) {
    if (!item.IsOk() || item == fieldsTree_->GetRootItem())
        return;
    const int previous = fieldsTree_->GetItemState(item);
    // An item already in the wanted state is not counted again. This also ends the calls that
    // parent and children make to each other.
    if (previous == state)
        return;
    fieldsTree_->SetItemState(item, state);
    // Read back because the wanted state may be kNextState, which the tree itself turns into the
    // real one.
    const int now = fieldsTree_->GetItemState(item);
    const wxTreeItemId parent = fieldsTree_->GetItemParent(item);
    // Ticking a column under an unticked table adds 2 to the count, one for the column and one for
    // the table; its sister columns stay as they are.
    if (now == kChecked) {
        ++checkedCount_;
        if (parent.IsOk())
            setItemCheckState(parent, kChecked);
    } else if (previous != kNoState) {
        // Unticking a table with three ticked columns takes 4 from the count: one here and three
        // through the children. Children already unticked return early and take nothing.
        --checkedCount_;
        setSubtreeState(item, now);
    }
    relabelCountLink();
}

// Applies the state to everything below the item, but not to the item itself, so it can be called
// with the root for the All and None links.
void OpenCartelleDlg::setSubtreeState(const wxTreeItemId& item, int state) {
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = fieldsTree_->GetFirstChild(item, cookie); child.IsOk();
         child = fieldsTree_->GetNextChild(item, cookie)) {
        // Columns go before their table. When ticking, the first column has already ticked the
        // table; when unticking, the table finds its columns done. Either way the later calls see
        // no change and the count stays right.
        if (fieldsTree_->ItemHasChildren(child))
            setSubtreeState(child, state);
        setItemCheckState(child, state);
    }
}

void OpenCartelleDlg::relabelCountLink() {
    wxString label;
    // Tested first, so a tree without tables reads "None". The tree's own count includes the root:
    // with 2 tables of 3 columns it is 9, and 8 ticked items plus 1 give "All", while 5 ticked
    // items give "5 Selected".
    if (checkedCount_ == 0)
        label = translatedText("None");
    else if (size_t(checkedCount_) + 1 == fieldsTree_->GetCount())
        label = translatedText("All");
    else
        label = wxString::Format(translatedText("%i Selected"), checkedCount_);
    countLink_->SetLabel(label);
}

std::vector<String> OpenCartelleDlg::checkedTables() const {
    // The list starts with an empty name and so has at least one entry even when no table is
    // ticked, unlike the empty list fillFieldsTree passes.
    std::vector<String> names{String()};
    if (!fieldsRoot_.IsOk())
        return names;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId table = fieldsTree_->GetFirstChild(fieldsRoot_, cookie); table.IsOk();
         table = fieldsTree_->GetNextChild(fieldsRoot_, cookie)) {
        // Only the tables' boxes decide; the ticks on single columns do not narrow the search
        // beyond the tick that unticking or ticking them leaves on the table.
        if (fieldsTree_->GetItemState(table) != kChecked)
            continue;
        // Labels are titles; the search selects tables by name.
        if (auto* data = static_cast<OpenCartelleTreeItemData*>(fieldsTree_->GetItemData(table)))
            names.push_back(data->tableName);
    }
    return names;
}

// ---- Search -------------------------------------------------------------------

wxString OpenCartelleDlg::makeSearchPattern(const wxString& text) {
    // The data source binds the pattern as a value: a double quote is an
    // ordinary character and stays single.
    const auto& classes = std::use_facet<std::ctype<wchar_t>>(std::locale());
    // Turns each letter into a set of its two cases, so that matching ignores case: "Ab 1" becomes
    // "[aA][bB] 1". The global C++ locale decides which characters have two cases.
    wxString pattern;
    for (wxUniChar character : text) {
        const wchar_t c = wchar_t(character.GetValue());
        const wchar_t lower = classes.tolower(c);
        const wchar_t upper = classes.toupper(c);
        // Digits, spaces and signs have one form and are passed on as typed.
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

// Searches the ticked tables of the chosen map frame, replaces the result list and shows the
// fields of the first row found. That row is not outlined on the page; this happens when the user
// selects it in the tree. Without an index the earlier results stay.
void OpenCartelleDlg::search(const wxString& text) {
    acrokit::FeatureIndex* index = featureIndex();
    if (!index)
        return;
    std::vector<IdentifyFeatureRef> hits;
    index->queryLayer(hits, identifyString(makeSearchPattern(text)), identifyString(mapframeCombo_->GetValue()), true,
                      checkedTables());
    setResults(hits);
    for (const IdentifyFeatureRef& reference : resultRefs_) {
        if (reference.layer && reference.results && !reference.results->rows.empty()) {
            // If the row cannot be read again, the values found by the search are shown instead.
            // In both cases the wanted row has index 0 here.
            const geokit::DsQueryResultsRef fresh = identifyRereadRow(*reference.layer, *reference.results, 0);
            setCurrentFeature(reference, 0);
            showFields(identifyGridRowsOf(fresh ? *fresh : *reference.results, 0));
            break;
        }
    }
}

void OpenCartelleDlg::setResults(const std::vector<IdentifyFeatureRef>& hits) {
    // Kept beside the tree because the items hold just keys and a layer; OnResultSelChanged goes
    // back to this list for the values.
    resultRefs_ = hits;
    fillResultsTree();
}

// Shows a heading per table with its rows below; the root is hidden by the tree's style. Headings
// have empty item data and so are not hits.
void OpenCartelleDlg::fillResultsTree() {
    resultsTree_->DeleteAllItems();
    const wxTreeItemId root = resultsTree_->AddRoot(mapframeCombo_->GetValue());
    int appended = 0;
    for (const IdentifyFeatureRef& reference : resultRefs_) {
        if (!reference.results)
            continue;
        const geokit::DsQueryResults& results = *reference.results;
        const wxTreeItemId tableItem = resultsTree_->AppendItem(root, tableLabel(reference), -1, -1,
                                                                new OpenCartelleTreeItemData());
        for (const geokit::DsRow& row : results.rows) {
            resultsTree_->AppendItem(tableItem, guikit::wxFromString(rowLabel(results, row)), -1, -1,
                                     new OpenCartelleTreeItemData(rowKeyValues(results, row), reference.layer));
            // Counts rows and not headings: tables with 3 and 0 rows give the label "Results 3",
            // and the heading of the empty table is removed again below.
            ++appended;
        }
        if (!resultsTree_->ItemHasChildren(tableItem))
            resultsTree_->Delete(tableItem);
    }
    resultsPane_->SetLabel(wxString::Format(translatedText("Results %i"), appended));
    resultsTree_->ExpandAll();
    Layout();
}

void OpenCartelleDlg::setCurrentFeature(const IdentifyFeatureRef& reference, int row) {
    currentLayer_ = reference.layer;
    currentResults_ = reference.results;
    // A row of -1 stands for no particular row and becomes the first. The index belongs to
    // currentResults_, so the three members must change together; writeAttribute uses them to find
    // the row to write.
    currentRow_ = row == -1 ? 0 : row;
}

// ---- The Field/Value grid ----------------------------------------------------------

void OpenCartelleDlg::clearGrid() {
    // Brings the grid back to one row and one column from whatever size it has. It may have more,
    // or no rows at all after showFields was given an empty list, hence the tests in both
    // directions.
    if (grid_->GetNumberRows() > 1)
        grid_->DeleteRows(1, grid_->GetNumberRows() - 1);
    if (grid_->GetNumberCols() > 1)
        grid_->DeleteCols(1, grid_->GetNumberCols() - 1);
    if (grid_->GetNumberRows() == 0)
        grid_->AppendRows(1);
    if (grid_->GetNumberCols() == 0)
        grid_->AppendCols(1);
    // The row kept may be one showFields hid: shown again before its cell
    // is written, since GTK refuses to repaint a cell of no height.
    grid_->ShowRow(0);
    grid_->SetCellValue(0, 0, wxEmptyString);
    // Emptied with the grid, so that a double click in between cannot find a link of the former
    // feature.
    gridRows_.clear();
}

void OpenCartelleDlg::showFields(const std::vector<IdentifyGridRow>& rows) {
    clearGrid();
    grid_->AppendCols(1);
    grid_->SetColLabelValue(0, translatedText("Field"));
    grid_->SetColLabelValue(1, translatedText("Value"));
    // clearGrid left one row: no values means deleting it, and five values mean appending four.
    if (rows.empty())
        grid_->DeleteRows(0, 1);
    else if (rows.size() > 1)
        grid_->AppendRows(int(rows.size()) - 1);

    // The highlight is a plain search for the typed text, ignoring case; it does not interpret
    // wildcards as the data source's pattern does. An empty search box highlights nothing.
    const wxString searched = searchCtrl_->GetValue().Lower();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i);
        grid_->SetCellValue(r, 0, rows[i].field);
        grid_->SetCellAlignment(r, 0, wxALIGN_RIGHT, wxALIGN_CENTRE);
        grid_->SetReadOnly(r, 0, true);
        grid_->SetCellValue(r, 1, rows[i].value);
        grid_->SetCellAlignment(r, 1, wxALIGN_LEFT, wxALIGN_CENTRE);
        grid_->SetReadOnly(r, 1, valueCellsReadOnly_);
        if (!searched.empty() && rows[i].value.Lower().Contains(searched))
            grid_->SetCellBackgroundColour(r, 1, *wxYELLOW);
        if (rows[i].isLink)
            grid_->SetCellTextColour(r, 1, wxColour(0, 0, 100));
    }
    // A region query's fid and geometry placeholder, or a table's first
    // two columns: nothing the user reads or edits.
    for (int r = 0; r < std::min(2, grid_->GetNumberRows()); ++r)
        grid_->HideRow(r);
    if (grid_->GetNumberRows() > 0)
        grid_->SetCellBackgroundColour(0, 0, *wxWHITE);
    // Includes the two hidden rows, so that grid row, list index and attribute number remain the
    // same number. Dropping the hidden rows instead of hiding them would shift the attribute
    // OnCellChanging writes.
    gridRows_ = rows;
    grid_->SetRowLabelSize(0);
    grid_->AutoSizeColumns(false);
    const int width = grid_->GetClientSize().GetWidth();
    // Columns narrower than the grid are widened to halves: 60 and 90 in a width of 300 become 150
    // each. Wider ones keep their fitted sizes and the grid scrolls.
    if (grid_->GetColSize(0) + grid_->GetColSize(1) < width) {
        grid_->SetColSize(0, width / 2);
        grid_->SetColSize(1, width / 2);
    }
    Layout();
}

void OpenCartelleDlg::openLinkOfRow(int row) {
    if (row < 0 || size_t(row) >= gridRows_.size() || !gridRows_[size_t(row)].isLink)
        return;
    // A value that merely mentions the marker is no address; only a web
    // address goes to the desktop.
    const wxString& value = gridRows_[size_t(row)].value;
    if (!value.StartsWith("http://") && !value.StartsWith("https://"))
        return;
    // When no browser takes it, now or once the desktop has looked, the
    // address is shown so that the person can open it by other means (the
    // window may be closed by then: that box stands on its own).
    const std::string link = value.utf8_string();
    // The callback may run after this method has returned, so it holds its own copy of the link
    // and no pointer to the window. A refusal known at once is reported over this window instead.
    if (!libacro::openThroughDesktop(link, [link](const std::string& reason) { showLinkNotOpened(link, reason); }))
        showLinkNotOpened(link, std::string(), this);
}

void OpenCartelleDlg::onGridDoubleClick(wxGridEvent& event) {
    const int row = event.GetRow();
    // A link in the value column is opened and the event ends here, so the grid does not start
    // editing the cell. Other cells are passed on and keep the grid's usual double click.
    if (event.GetCol() == 1 && row >= 0 && size_t(row) < gridRows_.size() && gridRows_[size_t(row)].isLink) {
        openLinkOfRow(row);
        return;
    }
    event.Skip();
}

// ---- The chosen hit on the page -------------------------------------------------------

geokit::Mapframe* OpenCartelleDlg::mapframeOfLayer(const geokit::FeatureLayer& layer) const {
    if (layer.mapframe())
        return layer.mapframe();
    // A layer bound to no map frame was searched for the chosen one, so its
    // features are placed through that frame.
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    const String chosen = identifyString(mapframeCombo_->GetValue());
    for (uint32_t p = 0; geoDoc && p < geoDoc->pageCount(); ++p) {
        const geokit::GeoPage* page = geoDoc->page(p);
        for (uint32_t m = 0; page && m < page->mapframeCount(); ++m)
            if (page->mapframe(m).name() == chosen)
                return &page->mapframe(m);
    }
    return nullptr;
}

// Works out where the feature lies and outlines it on its page. It fails without a geometry, a
// frame on some page or a centroid; showHit then clears the points, so values already stored here
// are not used.
bool OpenCartelleDlg::outlineHit(const geokit::FeatureLayer& layer, const geokit::DsQueryResults& fresh) {
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    const host::AVPageView view = identifyPageViewOf(document_);
    if (!geoDoc || !view || fresh.geometries.empty() || !fresh.geometries.front())
        return false;
    // The geometry arrives as well-known binary and is parsed into an OGR object; bytes that
    // cannot be parsed give a null geometry, which is caught below together with a missing page.
    const std::vector<unsigned char>& wkb = *fresh.geometries.front();
    const std::shared_ptr<OGRGeometry> geometry = geokit::FeatureLayer::geometryFromWkb(wkb.data(), wkb.size());
    geokit::Mapframe* mapframe = mapframeOfLayer(layer);
    const int pageIndex = mapframe ? pageIndexOf(*geoDoc, *mapframe) : -1;
    if (!geometry || pageIndex < 0)
        return false;

    OGRPoint centroid;
    if (geometry->Centroid(&centroid) != OGRERR_NONE)
        return false;
    // Starts as the world position and is converted in place to page coordinates. Both forms are
    // kept: OnResultActivated looks up the frame by the world point and centres the view on the
    // page point.
    yanal::Point onPage(centroid.getX(), centroid.getY());
    pointInWorld_[0] = centroid.getX();
    pointInWorld_[1] = centroid.getY();
    mapframe->worldToPageArray(mapframe->coordSys(), &onPage, 1);
    pointOnPage_[0] = onPage.x;
    pointOnPage_[1] = onPage.y;
    IdentifyResultGroup group;
    group.layerTable = layer.tableName();
    group.outlines = acrokit::ogrGeometryToRings(*geometry, *mapframe, mapframe->coordSys());
    // wkbFlatten removes the Z and M parts of the type, so a polygon with heights counts as an
    // area as well.
    group.isArea = wkbFlatten(geometry->getGeometryType()) == wkbPolygon ||
                   wkbFlatten(geometry->getGeometryType()) == wkbMultiPolygon;
    selectedOutlines_.assign(1, group);
    return selectOutlines(pageIndex);
}

bool OpenCartelleDlg::selectOutlines(int pageIndex) {
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    const host::AVPageView view = identifyPageViewOf(document_);
    if (!geoDoc || !view)
        return false;
    // Creating the record can throw; the failure becomes a false result so that no exception
    // escapes into wx's event handling.
    viewtools::FeatureSelectionRecord* record = nullptr;
    try {
        record = viewtools::newFeatureSelectionRecord(geoDoc->hostDocument(), pageIndex);
    } catch (...) {
        return false;
    }
    // The outlines are copied into the record. selectedOutlines_ stays filled, so that
    // OnResultActivated can select the same feature again after clearing the selection.
    record->groups = selectedOutlines_;
    viewtools::selectFeatures(view, record);
    return true;
}

// The reference must have both a layer and results, which its caller has checked. Returns false
// when the row has no values to show, and the grid is then left as it was.
bool OpenCartelleDlg::showHit(const IdentifyFeatureRef& reference, size_t row) {
    const geokit::DsQueryResultsRef fresh = identifyRereadRow(*reference.layer, *reference.results, row);
    hasPoint_ = fresh && outlineHit(*reference.layer, *fresh);
    // Without an outline the points are zeroed and hasPoint_ is false, which makes a later double
    // click on the hit do nothing.
    if (!hasPoint_) {
        std::fill(std::begin(pointOnPage_), std::end(pointOnPage_), 0.0);
        std::fill(std::begin(pointInWorld_), std::end(pointInWorld_), 0.0);
        selectedOutlines_.clear();
    }
    // A row that can no longer be read by its fid shows what the search
    // found.
    const std::vector<IdentifyGridRow> rows = identifyGridRowsOf(fresh ? *fresh : *reference.results, fresh ? 0 : row);
    setCurrentFeature(reference, int(row));
    if (rows.empty())
        return false;
    showFields(rows);
    return true;
}

void OpenCartelleDlg::OnResultSelChanged(wxTreeEvent& event) {
    if (leaving_ || !event.GetItem().IsOk())
        return;
    auto* item = static_cast<OpenCartelleTreeItemData*>(resultsTree_->GetItemData(event.GetItem()));
    // Done before the item is examined, so choosing a table heading also removes the outline of
    // the hit chosen before.
    clearSelection();
    if (!item || !item->layer)
        return;
    // The item is matched by layer and then by key values, not by its position in the tree. After
    // the first matching row, the inner break moves on to the next reference if that row had
    // nothing to show.
    for (const IdentifyFeatureRef& reference : resultRefs_) {
        if (reference.layer != item->layer || !reference.results)
            continue;
        const geokit::DsQueryResults& results = *reference.results;
        for (size_t r = 0; r < results.rows.size(); ++r) {
            if (rowKeyValues(results, results.rows[r]) != item->keyValues)
                continue;
            if (showHit(reference, r))
                return;
            break;
        }
    }
}

void OpenCartelleDlg::OnResultActivated(wxTreeEvent& event) {
    // Relies on the selection that comes before an activation: showHit has then set the points and
    // outlines for this item.
    if (leaving_ || !hasPoint_ || !event.GetItem().IsOk())
        return;
    auto* item = static_cast<OpenCartelleTreeItemData*>(resultsTree_->GetItemData(event.GetItem()));
    acrokit::PdflGeoDoc* geoDoc = identifyGeoDocOf(document_);
    const host::AVPageView view = identifyPageViewOf(document_);
    geokit::Mapframe* mapframe = item && item->layer ? mapframeOfLayer(*item->layer) : nullptr;
    // A page index of 0 or more implies that both the document and the map frame were found, so
    // the code below uses them without asking again.
    const int framePage = geoDoc && mapframe ? pageIndexOf(*geoDoc, *mapframe) : -1;
    if (!view || framePage < 0)
        return;
    // Clears the selection before the view moves; the outlines are selected again at the end, for
    // the page then in view.
    clearSelection();
    // The returned list belongs to the caller and is freed with the pointer. The map frame of its
    // first coordinate decides the page to go to, and without one the view stays where it is.
    const std::unique_ptr<geokit::GeoDocCoordinateList> found(geoDoc->page(uint32_t(framePage))->findCoordinates(
        mapframe->coordSys().toWkt(), yanal::Point(pointInWorld_[0], pointInWorld_[1])));
    const geokit::GeoDocCoordinate* first = found ? found->at(0) : nullptr;
    const int pageIndex = first && first->mapframe ? pageIndexOf(*geoDoc, *first->mapframe) : -1;
    if (pageIndex < 0)
        return;
    // The page has to change first, since the point to centre on is in page coordinates.
    host::avPageViewGoTo(view, pageIndex);
    libacro::centerOnPagePoint(view, false, pointOnPage_[0], pointOnPage_[1]);
    selectOutlines(host::avPageViewGetPageNum(view));
}

// ---- Handlers -------------------------------------------------------------------

void OpenCartelleDlg::OnFieldsTreeStateImageClick(wxTreeEvent& event) {
    // A click asks for the next state, which swaps ticked and unticked. The count link may change
    // its width with its new label, hence the new layout.
    setItemCheckState(event.GetItem(), kNextState);
    Layout();
}

void OpenCartelleDlg::OnHyperlink(wxHyperlinkEvent& event) {
    // Never skipped for the window's own links: GTK would open the URL.
    const wxString url = event.GetURL();
    if (url == kAllUrl) {
        setSubtreeState(fieldsTree_->GetRootItem(), kChecked);
    } else if (url == kNoneUrl) {
        setSubtreeState(fieldsTree_->GetRootItem(), kUnchecked);
    } else if (url == kCountUrl) {
        fieldsPane_->Collapse(fieldsPane_->IsExpanded());
        // The handler is called directly with an event made here, so the tree follows the pane
        // even if folding it from code raises no event. A second call would do no harm, as the
        // handler only reads the pane's state.
        wxCollapsiblePaneEvent changed(fieldsPane_, fieldsPane_->GetId(), fieldsPane_->IsCollapsed());
        OnFieldsPaneChanged(changed);
    } else {
        event.Skip();
    }
    Layout();
}

void OpenCartelleDlg::OnFieldsPaneChanged(wxCollapsiblePaneEvent& event) {
    // The tree lies outside the pane and has to be shown or hidden by hand; the search panel is
    // laid out first, then the whole window through OnPaneChanged.
    fieldsTree_->Show(fieldsPane_->IsExpanded());
    searchPanel_->GetSizer()->Layout();
    searchPanel_->Layout();
    OnPaneChanged(event);
}

void OpenCartelleDlg::OnPaneChanged(wxCollapsiblePaneEvent&) { Layout(); }

// The tree is rebuilt for the chosen frame with everything ticked, so earlier ticks are lost. The
// results stay until the next search.
void OpenCartelleDlg::OnMapframeChoice(wxCommandEvent&) { fillFieldsTree(); }

void OpenCartelleDlg::OnSearch(wxCommandEvent& event) { search(event.GetString()); }

void OpenCartelleDlg::OnCellChanging(wxGridEvent& event) {
    // The event comes before the grid stores the new text, so vetoing it keeps the old value in
    // the cell.
    if (!editGuard_ || !document_ || leaving_)
        return;
    Hide();
    const bool apply = identifyAskToApply();
    wxString failure;
    // A refusal skips the write and leaves failure empty; the cell then goes back without a
    // message. The error box appears only when the user agreed and the write failed.
    const bool written = apply && writeAttribute(event.GetRow(), event.GetString(), failure);
    libacro::showOnScreen(this);
    if (written)
        return;
    event.Veto();
    if (apply)
        identifyShowWriteFailure(failure);
}

bool OpenCartelleDlg::writeAttribute(int attribute, const wxString& text, wxString& failure) {
    // Holds its own reference to the results, so they live until the write is done even if the
    // member changes.
    const geokit::DsQueryResultsRef shown = currentResults_;
    geokit::DataSource* source = currentLayer_ ? currentLayer_->dataSource() : nullptr;
    // Written by the row's fid as it is now: the row the grid shows.
    String readError;
    const geokit::DsQueryResultsRef fresh =
        source && shown ? identifyRereadRow(*currentLayer_, *shown, size_t(std::max(currentRow_, 0)), &readError)
                        : nullptr;
    if (!fresh) {
        failure = readError.isEmpty() ? translatedText("The feature can no longer be read.")
                                      : guikit::wxFromString(readError);
        return false;
    }
    // The row just read is altered rather than the one from the search, so the other attributes go
    // back with their present values and not with older ones.
    geokit::DsRow& row = fresh->rows.front();
    if (attribute < 0 || size_t(attribute) >= row.size()) {
        failure = wxString::Format(translatedText("The feature has no attribute %i."), attribute);
        return false;
    }
    // The source binds values: the text goes in as typed.
    row[size_t(attribute)].setText(identifyString(text));
    // The source gets the whole result back with one value changed. A GeoPackage source can name
    // the reason for a failure; for other sources a general message is used.
    if (!source->update(*fresh)) {
        const auto* package = dynamic_cast<const geokit::GpkgDataSource*>(source);
        failure = package && !package->errorText().isEmpty() ? guikit::wxFromString(package->errorText())
                                                             : translatedText("The change could not be written.");
        return false;
    }
    // Rebuilt rather than patched, so that the link mark follows the new text: a value changed to
    // a web address can be opened by the next double click.
    if (size_t(attribute) < gridRows_.size())
        gridRows_[size_t(attribute)] = IdentifyGridRow(gridRows_[size_t(attribute)].field, text);
    // Reached after a successful write only; the host then treats the document as changed and in
    // need of saving.
    host::pdDocSetFlags(host::avDocGetPDDoc(document_), host::DocNeedsSave);
    return true;
}

void OpenCartelleDlg::OnClose(wxCloseEvent&) {
    host::AVDevRect frame{};
    // The position is remembered only for a visible window that fits on the screen. With the
    // window at (500, 300) and the document's frame at (100, 50), the offset stored is (400, 250),
    // so the window follows the frame when it is opened again.
    if (!leaving_ && libacro::hostFrameOfView(document_, frame) && IsShownOnScreen()) {
        const wxPoint place = GetPosition();
        if (libacro::fitsOnScreen(place.x, place.y))
            identifyPositions()[windowId_] = wxPoint(place.x - frame.left, place.y - frame.top);
    }
    // The entry is taken out before Destroy, because leaveDocument resets document_ and the geo
    // document could not be found after that. Once leaving_ is set, the lookup is skipped.
    acrokit::PdflGeoDoc* geoDoc = leaving_ ? nullptr : identifyGeoDocOf(document_);
    void* entry = geoDoc ? geoDoc->properties().find(identifyDialogKey()) : nullptr;
    // The shell's entry goes only when it is this window.
    if (entry == static_cast<wxWindow*>(this))
        geoDoc->properties().remove(identifyDialogKey());
    Destroy();
}

// ---- Opening ------------------------------------------------------------------

void openIdentifyDialog() {
    AVDocManager& manager = AVDocManager::instance();
    acrokit::PdflGeoDoc* geoDoc = libacro::activeGeoDoc(manager);
    // An entry in the property map means this document already has its window, so a second one is
    // not made.
    if (!geoDoc || !wxTheApp || geoDoc->properties().find(identifyDialogKey()))
        return;
    const host::AVDoc view = libacro::findAVDocForGeoDoc(geoDoc, manager);
    if (!view)
        return;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // The index's sequence number becomes the window identifier, and thereby the key under which
    // the window's position is remembered.
    const int windowId = acrokit::featureIndexFor(*geoDoc).sequence();
    auto* window =
        new OpenCartelleDlg(libacro::createAcrobatParentWindow(pageView), view, windowId, translatedText("Identify"));
    // The map holds untyped pointers, so the window is stored as wxWindow* and must be read back
    // as exactly that type; OnClose and frontIdentifyDialog do so.
    geoDoc->properties().put(identifyDialogKey(), static_cast<wxWindow*>(window));
    window->showModeless();
}

OpenCartelleDlg* frontIdentifyDialog() {
    AVDocManager& manager = AVDocManager::instance();
    if (!libacro::hasActiveGeoDoc(manager))
        return nullptr;
    acrokit::PdflGeoDoc* geoDoc = libacro::activeGeoDoc(manager);
    // The untyped entry is first read as the wxWindow* it was stored as; the dynamic cast then
    // gives null for a missing entry or a window of another class.
    auto* window = geoDoc ? static_cast<wxWindow*>(geoDoc->properties().find(identifyDialogKey())) : nullptr;
    return dynamic_cast<OpenCartelleDlg*>(window);
}

bool isIdentifyDialogShown() {
    const OpenCartelleDlg* window = frontIdentifyDialog();
    return window && window->IsShown();
}

void clearIdentifyPositions() { identifyPositions().clear(); }

} // namespace vantorel::orvanta::opencartelle
