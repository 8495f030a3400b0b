#pragma once
// The Identify window: finds map features of the front georeferenced
// document by keyword in the GeoPackage feature data the document carries.
// The user checks the tables (and their columns) to search in a tree, picks
// the map frame, types a keyword; the hits are listed by table, and the
// chosen hit is outlined on its page as the view's feature selection
// (viewtools/FeatureSelection.h).
//
// One window per document, kept in the geo document's property map under
// plotwise::notification::kIdentifyDialogKey as its wxWindow*; the map does
// not own it. The shell takes it out and Destroy()s it when the document
// leaves the cache (any save) or closes; closing the window takes it out
// itself. Destroy() leaves the document at once, while it still exists:
// the window's feature selection is cleared (releasing its page), the map
// frame's outline erased, and every search result (which points into the
// document's data sources) dropped. Afterwards the window looks up neither
// the document nor its property map again.
//
// The chosen hit's attributes are shown in a Field/Value grid; a value the
// user edits there is written back into the GeoPackage data (after a Yes to
// "Apply Changes") and marks the document for saving; a failed write keeps
// the old value and shows the data source's message. The window's end makes
// the tool active before the last one active again, unless that is the
// FeatureSelection tool.
//
// Its Close button and Escape close it as its close box does (a grid cell
// being edited takes its Escape first).
//
// The window's offset from the document window is remembered per feature
// record (its sequence number) for the life of the process, when the user
// closes it.
//
// Thread: the host's user-interface thread only (wx events, host calls).

#include "geokit/DataSource.h"
#include "host/AVTypes.h"
#include "pdfgeo/FeatureIndex.h"
#include "toolkit/String.h"

#include <wx/frame.h>
#include <wx/treebase.h>

#include <memory>
#include <vector>

class wxBoxSizer;
class wxCollapsiblePane;
class wxCollapsiblePaneEvent;
class wxGrid;
class wxGridEvent;
class wxComboBox;
class wxCommandEvent;
class wxCloseEvent;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxSearchCtrl;
class wxTreeCtrl;
class wxTreeEvent;

namespace vantorel::geokit {
class FeatureLayer;
class Mapframe;
} // namespace vantorel::geokit

namespace vantorel::viewtools {
class AnnotHighlighter;
}

namespace vantorel::orvanta::opencartelle {

using toolkit::String;

// What an item of the window's trees stands for. A result row: its
// primary-key values and its layer. A table of the fields tree: its table
// name (the label shows the table's title). Root and column items hold
// nothing.
class OpenCartelleTreeItemData : public wxTreeItemData {
public:
    OpenCartelleTreeItemData() = default;
    OpenCartelleTreeItemData(std::vector<String> keyValues, std::shared_ptr<geokit::FeatureLayer> layer);
    explicit OpenCartelleTreeItemData(const String& tableName);

    std::vector<String> keyValues;
    std::shared_ptr<geokit::FeatureLayer> layer;
    String tableName;
};

// One row of the Field/Value grid: an attribute's name and its value as
// text. isLink: the value is a web address the row's value cell opens (see
// OpenCartelleDlg::openLinkOfRow).
struct IdentifyGridRow {
    IdentifyGridRow(const wxString& field, const wxString& value);
    wxString field;
    wxString value;
    bool isLink = false;
};

class OpenCartelleDlg : public wxFrame {
public:
    // Check states of the fields tree's items; kNextState toggles.
    enum { kNoState = -1, kUnchecked = 0, kChecked = 1, kNextState = -2 };

    // Builds the window for the host document (fills the map-frame choice
    // and the fields tree from the document's feature record, outlines the
    // chosen map frame) and places it at the offset remembered for the
    // window identifier, else centred. Not shown. The parent, when given,
    // is a container libacro::createAcrobatParentWindow made for the
    // window: it belongs to the window from then on and goes after it.
    OpenCartelleDlg(wxWindow* parent, host::AVDoc document, int windowId, const wxString& title,
                    const wxSize& size = wxDefaultSize);
    ~OpenCartelleDlg() override;

    // Leaves the document (see the file comment), hides the window and
    // schedules its deletion.
    bool Destroy() override;

    // Shows the window and registers it with the host as a modeless dialog.
    void showModeless();

    // The map frames of the document's pages that some feature layer lies
    // in (or that any unbound layer may), the largest frame of the first
    // page chosen.
    void fillMapframeChoice();
    // The tables (labelled by title) and their columns of the chosen map
    // frame under a root named after it, all checked; then highlightMapframe.
    void fillFieldsTree();
    // Outlines the map frames named as the chosen one on their pages.
    void highlightMapframe();
    // state: kUnchecked, kChecked or kNextState. Checking an item checks
    // its ancestors, unchecking it unchecks its subtree; the root keeps no
    // state. Relabels the count link.
    void setItemCheckState(const wxTreeItemId& item, int state);
    void setSubtreeState(const wxTreeItemId& item, int state);
    // An empty text, then the table names of the checked table items in
    // tree order; the empty text keeps the list from meaning "every table".
    std::vector<String> checkedTables() const;
    // A case-insensitive GLOB pattern: each letter with two cases becomes
    // "[lU]"; every other character, GLOB's *, ? and [ included, is kept.
    static wxString makeSearchPattern(const wxString& text);
    // Searches the checked tables of the chosen map frame for the text and
    // shows the hits; the first hit becomes the current feature.
    void search(const wxString& text);
    void setResults(const std::vector<acrokit::IdentifyFeatureRef>& hits);
    // The hits by table, labelled by the display column; the "Results"
    // pane's label counts the rows.
    void fillResultsTree();
    // The hit whose attributes the window stands for; row -1 is row 0.
    void setCurrentFeature(const acrokit::IdentifyFeatureRef& reference, int row);
    // Fills the Field/Value grid with the rows (the first two hidden), the
    // values that hold the search text on yellow, links in link colour.
    void showFields(const std::vector<IdentifyGridRow>& rows);
    // Leaves the grid one empty row and column.
    void clearGrid();
    // Opens the row's value through the desktop when it is a web address,
    // without waiting; an address the desktop does not open, now or once it
    // has looked, is shown in a box.
    virtual void openLinkOfRow(int row);

    // Handlers.
    virtual void OnFieldsTreeStateImageClick(wxTreeEvent& event);
    virtual void OnPaneChanged(wxCollapsiblePaneEvent& event);
    virtual void OnFieldsPaneChanged(wxCollapsiblePaneEvent& event);
    // Clears the feature selection and outlines the chosen hit on its page.
    virtual void OnResultSelChanged(wxTreeEvent& event);
    virtual void OnMapframeChoice(wxCommandEvent& event);
    // "All", "None": every item checked or unchecked; "X Selected": the
    // "Fields && Tables" pane folds or unfolds. Other links are skipped.
    virtual void OnHyperlink(wxHyperlinkEvent& event);
    // Remembers the window's offset, clears its selection, takes it out of
    // the document's property map and destroys it.
    virtual void OnClose(wxCloseEvent& event);
    virtual void OnSearch(wxCommandEvent& event);
    // Centres the view on the hit and outlines it again.
    virtual void OnResultActivated(wxTreeEvent& event);
    // A value edited in the grid: asked to apply, written back to the
    // GeoPackage, the document marked for saving; vetoed otherwise.
    virtual void OnCellChanging(wxGridEvent& event);

    // For the document's tools and tests.
    host::AVDoc document() const { return document_; }
    int checkedCount() const { return checkedCount_; }
    wxSearchCtrl* searchControl() const { return searchCtrl_; }
    wxComboBox* mapframeChoice() const { return mapframeCombo_; }
    wxTreeCtrl* fieldsTree() const { return fieldsTree_; }
    wxTreeCtrl* resultsTree() const { return resultsTree_; }
    wxHyperlinkCtrl* countLink() const { return countLink_; }
    wxHyperlinkCtrl* allLink() const { return allLink_; }
    wxHyperlinkCtrl* noneLink() const { return noneLink_; }
    wxCollapsiblePane* fieldsPane() const { return fieldsPane_; }
    wxCollapsiblePane* resultsPane() const { return resultsPane_; }
    const std::vector<acrokit::IdentifyFeatureRef>& resultRefs() const { return resultRefs_; }
    const std::shared_ptr<geokit::FeatureLayer>& currentLayer() const { return currentLayer_; }
    const geokit::DsQueryResultsRef& currentResults() const { return currentResults_; }
    int currentRow() const { return currentRow_; }
    const std::vector<acrokit::IdentifyResultGroup>& selectedOutlines() const { return selectedOutlines_; }
    wxGrid* grid() const { return grid_; }
    const std::vector<IdentifyGridRow>& gridRows() const { return gridRows_; }

private:
    void buildControls(const wxSize& size);
    void buildSearchPanel();
    void connectEvents();
    void disconnectEvents();
    void placeWindow();
    // The document's feature record, loaded; null once the window has left
    // the document or when it is not cached.
    acrokit::FeatureIndex* featureIndex() const;
    void relabelCountLink();
    // The result row's attributes in the grid (read again by its fid) and
    // its outline as the view's feature selection; false when the row has
    // no values to show.
    bool showHit(const acrokit::IdentifyFeatureRef& reference, size_t row);
    // The fresh row's geometry outlined through the layer's map frame, its
    // centroid the window's point; false when the hit has no geometry or
    // no map frame to place it.
    bool outlineHit(const geokit::FeatureLayer& layer, const geokit::DsQueryResults& fresh);
    // selectedOutlines as the view's feature selection on the page.
    bool selectOutlines(int pageIndex);
    // Writes the text as the current feature's attribute (its grid row)
    // and marks the document for saving; false with the reason otherwise.
    bool writeAttribute(int attribute, const wxString& text, wxString& failure);
    // The layer's map frame; for a layer bound to none, the chosen one.
    geokit::Mapframe* mapframeOfLayer(const geokit::FeatureLayer& layer) const;
    // Clears the view's feature selection (only a feature selection) and
    // repaints it.
    void clearSelection();
    void leaveDocument();
    void unregisterModeless();
    // A double click on a link's value cell opens it; others edit as usual.
    void onGridDoubleClick(wxGridEvent& event);

    host::AVDoc document_;
    int windowId_ = 0;
    std::unique_ptr<viewtools::AnnotHighlighter> highlighter_;
    int checkedCount_ = 0;
    wxTreeItemId fieldsRoot_;
    bool editGuard_ = true;
    bool valueCellsReadOnly_ = false;
    std::shared_ptr<geokit::FeatureLayer> currentLayer_;
    geokit::DsQueryResultsRef currentResults_;
    std::vector<acrokit::IdentifyFeatureRef> resultRefs_;
    double pointOnPage_[3] = {0, 0, 0};
    double pointInWorld_[3] = {0, 0, 0};
    bool hasPoint_ = false;
    std::vector<acrokit::IdentifyResultGroup> selectedOutlines_;
    int currentRow_ = 0;
    bool leaving_ = false;
    void* registeredHandle_ = nullptr;
    wxWindow* adoptedParent_ = nullptr;

    wxBoxSizer* mainSizer_ = nullptr;
    wxPanel* searchPanel_ = nullptr;
    wxSearchCtrl* searchCtrl_ = nullptr;
    wxCollapsiblePane* fieldsPane_ = nullptr;
    wxHyperlinkCtrl* countLink_ = nullptr;
    wxComboBox* mapframeCombo_ = nullptr;
    wxHyperlinkCtrl* allLink_ = nullptr;
    wxHyperlinkCtrl* noneLink_ = nullptr;
    wxTreeCtrl* fieldsTree_ = nullptr;
    wxCollapsiblePane* resultsPane_ = nullptr;
    wxTreeCtrl* resultsTree_ = nullptr;
    wxCollapsiblePane* identifyPane_ = nullptr;
    wxGrid* grid_ = nullptr;
    std::vector<IdentifyGridRow> gridRows_;
};

// Opens the Identify window of the front document unless it has one (the
// existing one is neither raised nor changed). Nothing without a front
// geo document or without wx.
void openIdentifyDialog();
// Whether the front document has an Identify window and it is shown.
bool isIdentifyDialogShown();
// The front document's Identify window; null without one.
OpenCartelleDlg* frontIdentifyDialog();
// Forgets every remembered window offset (the plug-in unloads).
void clearIdentifyPositions();

} // namespace vantorel::orvanta::opencartelle
