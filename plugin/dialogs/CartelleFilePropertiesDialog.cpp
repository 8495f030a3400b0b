/*
 * Shows a modeless window per document, with a tree of the pages that hold map frames and the
 * properties of the selected node. The menu command looks the active document up in a process-wide
 * map and either raises the dialog found there or makes, registers and shows a new one. Tree nodes
 * hold an index or an identifier instead of pointers, so a selection asks the document again and
 * notices pages and map frames that are gone. Closing goes through the wx close event, which
 * undoes the registration before the window is destroyed; unloading deletes the dialogs directly
 * and leaves that step to the destructor.
 */
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"

#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/DefaultButton.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostCallGuard.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "pdfgeo/PDDocManager.h"
#include "plugin/app/Help.h"
#include "toolkit/NumberText.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cmath>
#include <map>
#include <vector>

namespace vantorel::plugin {

namespace {

// The open dialogs by their document.
using DialogMap = std::map<acrokit::DocKey, CartelleFilePropertiesDialog*>;

// The map is built on the first call and does not own its dialogs: a closed dialog removes itself,
// and endFilePropertiesDialogs deletes those that are left.
DialogMap& openDialogs() {
    static DialogMap dialogs;
    return dialogs;
}

// onDocumentEnds is registered with the host once, with the first dialog,
// and taken back at unload, under the owner it was registered with.
host::ExtensionId notificationOwner;
// True from the first registration until unload. It keeps a second dialog from registering the
// callback again and tells endFilePropertiesDialogs whether there is anything to take back.
bool documentEndsRegistered = false;
host::ExtensionId registeredOwner;

void registerDocumentEndsOnce() {
    if (documentEndsRegistered)
        return;
    // Uses the owner set at this moment, so setFilePropertiesNotificationOwner has to run before
    // the first dialog is made.
    host::notifyRegister(host::notify::ViewClosed, notificationOwner, &onDocumentEnds, nullptr);
    registeredOwner = notificationOwner;
    documentEndsRegistered = true;
}

// "%f" in the C locale, whatever the process's numeric locale.
wxString fixed(double value) {
    // Large enough for any double: the largest has 309 digits before the point, and with sign,
    // point, six decimals and the terminator "%f" needs 318 characters.
    char buffer[512];
    toolkit::sprintfC(buffer, "%f", value);
    return wxString::FromAscii(buffer);
}

// A point (1, 2) whose z is NaN gives "[h = 1.000000, v = 2.000000]"; with z = 3 it gives "[h =
// 1.000000, v = 2.000000, e = 3.000000]". An infinite or NaN x or y is still printed, but then the
// third part is left out too.
wxString formatPoint(const yanal::Point& point) {
    wxString text = "[h = " + fixed(point.x) + ", v = " + fixed(point.y);
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))
        text += ", e = " + fixed(point.z);
    return text + "]";
}

// The ids of the dialog's controls.
enum { kTreeId = wxID_HIGHEST + 1 };

// "Map Frame" and the position (from 1), then the map frame's name when it
// has one: the description given when it was georegistered, which every
// encoding keeps, tells the page's map frames apart.
wxString mapframeNodeLabel(const geokit::Mapframe& mapframe, uint32_t position) {
    // The position counts from 0 and the label from 1: position 0 with the name "North" reads "Map
    // Frame 1: North" in English.
    wxString label = wxString::Format("%s %d", wxGetTranslation("Map Frame"), int(position) + 1);
    if (!mapframe.name().isEmpty())
        label += ": " + guikit::wxFromString(mapframe.name());
    return label;
}

// The producing program's description of the map frame when it gave one,
// else the map frame's name: what its georegistration was described as.
toolkit::String mapframeDescription(const geokit::Mapframe& mapframe) {
    const toolkit::String& produced = mapframe.type().producer.text1;
    return produced.isEmpty() ? mapframe.name() : produced;
}

} // namespace

// Some letters differ from the member they show: "e" shows m.l, "f" shows m.g, "h" shows m.e and
// "v" shows m.f. The table's order is the order of the text, so keep each letter with its value
// when editing.
wxString formatPropertiesMatrix(const yanal::Transform& m) {
    // The letters name the twelve numbers of the matrix record, m0 (a) to
    // m11 (l), in a different order.
    const std::pair<const char*, double> terms[] = {
        {"a", m.a}, {"b", m.b}, {"c", m.c}, {"d", m.d}, {"e", m.l}, {"f", m.g},
        {"g", m.h}, {"h", m.e}, {"i", m.i}, {"j", m.j}, {"k", m.k}, {"v", m.f},
    };
    wxString text;
    for (const auto& [letter, value] : terms) {
        if (!text.empty())
            text += ", ";
        text += wxString(letter) + " = " + fixed(value);
    }
    return text;
}

// An empty list gives an empty text; two points give "[h = ...], [h = ...]", with the separator
// only between them.
wxString formatPropertiesPointList(const yanal::Polygon& points) {
    wxString text;
    for (size_t i = 0; i < points.count(); ++i) {
        if (i > 0)
            text += ", ";
        text += formatPoint(points[i]);
    }
    return text;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CartelleFilePropertiesDialog, wxDialog)
    EVT_INIT_DIALOG(CartelleFilePropertiesDialog::OnInitDialog)
    EVT_BUTTON(wxID_CONTEXT_HELP, CartelleFilePropertiesDialog::OnHelp)
    EVT_TREE_SEL_CHANGED(kTreeId, CartelleFilePropertiesDialog::OnTreeSelChanged)
    EVT_CLOSE(CartelleFilePropertiesDialog::OnClose)
    EVT_BUTTON(wxID_CANCEL, CartelleFilePropertiesDialog::OnCloseButton)
    EVT_TREE_DELETE_ITEM(kTreeId, CartelleFilePropertiesDialog::OnTreeDeleteItem)
wxEND_EVENT_TABLE()
// clang-format on

CartelleFilePropertiesDialog::CartelleFilePropertiesDialog(host::PDDoc document, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Cartelle File Properties"), wxDefaultPosition, wxSize(560, 320),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      document_(document) {
    // One column with two rows: the upper row takes all extra height, and the button row keeps its
    // own.
    auto* dialogSizer = new wxFlexGridSizer(1, 5, 5);
    dialogSizer->AddGrowableCol(0);
    dialogSizer->AddGrowableRow(0);

    // The second column, the notebook, takes the extra width; the column with the tree keeps its
    // own.
    auto* columns = new wxFlexGridSizer(2, 5, 5);
    columns->AddGrowableCol(1);
    columns->AddGrowableRow(0);
    dialogSizer->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    auto* left = new wxFlexGridSizer(1, 5, 5);
    left->AddGrowableRow(1);
    columns->Add(left, 0, wxEXPAND);
    left->Add(new guikit::zvqStaticText(480, this, wxID_ANY,
                                        wxGetTranslation("Select structure elements below\nto display their "
                                                         "properties to the right.")),
              0, wxEXPAND | wxALL, 5);
    // The id ties the tree to the two kTreeId entries of the event table. With another id, neither
    // selections nor item deletions would reach this dialog.
    tree_ = new wxTreeCtrl(this, kTreeId, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    left->Add(tree_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    auto* notebook = new wxNotebook(this, wxID_ANY);
    columns->Add(notebook, 0, wxEXPAND);
    auto* listPage = new wxPanel(notebook, wxID_ANY);
    list_ = new wxListCtrl(listPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    // These widths last until the first selection, when OnTreeSelChanged fits both columns to
    // their contents.
    list_->InsertColumn(0, wxGetTranslation("Name"), wxLIST_FORMAT_RIGHT, 120);
    list_->InsertColumn(1, wxGetTranslation("Value"), wxLIST_FORMAT_LEFT, 240);
    auto* listSizer = new wxBoxSizer(wxVERTICAL);
    listSizer->Add(list_, 1, wxEXPAND | wxALL, 5);
    listPage->SetSizer(listSizer);
    notebook->AddPage(listPage, wxGetTranslation("Vantorel"));

    auto* morePage = new wxPanel(notebook, wxID_ANY);
    // Read-only concerns the user's typing; addRow can still append to it.
    details_ = new wxTextCtrl(morePage, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH);
    auto* moreSizer = new wxBoxSizer(wxVERTICAL);
    moreSizer->Add(details_, 1, wxEXPAND | wxALL, 5);
    morePage->SetSizer(moreSizer);
    notebook->AddPage(morePage, wxGetTranslation("More"));

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_CONTEXT_HELP, wxGetTranslation("Help")));
    // Close carries wxID_CANCEL, which wx also uses for the Escape key, so the button and the key
    // both arrive at OnCloseButton.
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxGetTranslation("Close")));
    buttons->Realize();
    // The properties are only shown: Return closes the window.
    guikit::useDefaultButton(*this, wxID_CANCEL);
    dialogSizer->Add(buttons, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(dialogSizer);

    // Both styles start from the control's own font, so a name differs from its value by the
    // underline alone.
    const wxFont font = details_->GetFont();
    normalStyle_.SetFont(font);
    wxFont underlined = font;
    underlined.SetUnderlined(true);
    underlinedStyle_.SetFont(underlined);
}

CartelleFilePropertiesDialog::~CartelleFilePropertiesDialog() {
    // After a normal close this is the second call and finds nothing to do; for a dialog deleted
    // by endFilePropertiesDialogs it is the first.
    endRegistration();
    // The items go while this dialog still handles their deletion events.
    if (tree_)
        tree_->DeleteAllItems();
}

void CartelleFilePropertiesDialog::registerWithHost() {
    // The handle is kept as registered, so that endRegistration gives the host back the same
    // value. A repeated call does not register the window twice.
    if (!registeredWindow_ && GetHandle()) {
        registeredWindow_ = GetHandle();
        host::avWinRegisterModeless(registeredWindow_);
    }
    openDialogs()[acrokit::docKeyOf(document_)] = this;
    inMap_ = true;
}

void CartelleFilePropertiesDialog::endRegistration() {
    if (inMap_) {
        const auto entry = openDialogs().find(acrokit::docKeyOf(document_));
        // registerWithHost overwrites an earlier entry for the same document, so the entry may
        // belong to another dialog, which must then stay in the map.
        if (entry != openDialogs().end() && entry->second == this)
            openDialogs().erase(entry);
        inMap_ = false;
    }
    // Undone apart from the map entry, because a dialog without a native handle enters the map but
    // not the host's window table.
    if (registeredWindow_) {
        host::avWinUnregisterModeless(registeredWindow_);
        registeredWindow_ = nullptr;
    }
}

// Looked up for each use and not kept. The answer can be null, which fillTree and pageOfItem both
// check.
geokit::GeoDoc* CartelleFilePropertiesDialog::geoDoc() const {
    return libacro::AVDocManager::instance().geoDocFor(document_);
}

void CartelleFilePropertiesDialog::OnInitDialog(wxInitDialogEvent&) {
    // wx initialises a dialog every time it is shown; the tree is filled
    // only the first time.
    if (filled_)
        return;
    filled_ = true;
    fillTree();
}

// Without a GeoDoc the tree holds just its root.
void CartelleFilePropertiesDialog::fillTree() {
    geokit::GeoDoc* doc = geoDoc();
    tree_->DeleteAllItems();
    const wxTreeItemId root = tree_->AddRoot(wxGetTranslation("Document"));
    for (uint32_t index = 0; doc && index < doc->pageCount(); ++index) {
        const geokit::GeoPage* page = doc->page(index);
        // Pages without map frames get no node, so page numbers can skip: if only the third page
        // has map frames, the tree shows "Page 3", whose data is index 2.
        if (!page || page->mapframeCount() == 0)
            continue;
        const wxTreeItemId pageItem =
            tree_->AppendItem(root, wxString::Format("%s %d", wxGetTranslation("Page"), int(index) + 1), -1, -1,
                              new PageItemData(index));
        for (uint32_t position = 0; position < page->mapframeCount(); ++position) {
            const geokit::Mapframe& mapframe = page->mapframe(position);
            // The identifier is kept and not the position, so the map frame is still found when
            // its place on the page changes.
            tree_->AppendItem(pageItem, mapframeNodeLabel(mapframe, position), -1, -1,
                              new MapframeItemData(mapframe.uuid()));
        }
    }
    tree_->ExpandAll();
    // The root has no data, so OnTreeSelChanged shows no rows for it.
    tree_->SelectItem(root);
}

// Also null for an item without a page index, such as the root, for a document without a GeoDoc
// and for an index past the last page.
geokit::GeoPage* CartelleFilePropertiesDialog::pageOfItem(const wxTreeItemId& item) const {
    const auto* data = dynamic_cast<const PageItemData*>(tree_->GetItemData(item));
    geokit::GeoDoc* doc = geoDoc();
    if (!data || !doc || data->value() >= doc->pageCount())
        return nullptr;
    geokit::GeoPage* page = doc->page(data->value());
    // Pages inserted, moved or deleted since the tree was filled shift the
    // indexes: the page at the node's index is the node's page only while it
    // still holds one of the node's map frames.
    wxTreeItemIdValue cookie;
    // One surviving map frame is enough to recognise the page. If a page is inserted before the
    // one at index 2, index 2 now holds another page with none of this node's identifiers, and the
    // answer is null.
    for (wxTreeItemId child = tree_->GetFirstChild(item, cookie); page && child.IsOk();
         child = tree_->GetNextChild(item, cookie)) {
        const auto* mapframe = dynamic_cast<const MapframeItemData*>(tree_->GetItemData(child));
        if (mapframe && page->mapframeById(mapframe->value()))
            return page;
    }
    return nullptr;
}

void CartelleFilePropertiesDialog::OnTreeSelChanged(wxTreeEvent& event) {
    // Cleared before the item is looked at, so that no early return or failed lookup leaves the
    // former node's properties on show.
    list_->DeleteAllItems();
    details_->Clear();
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // A page or map frame that has left the document since the tree was
    // filled shows nothing.
    wxTreeItemData* data = tree_->GetItemData(item);
    if (dynamic_cast<PageItemData*>(data)) {
        if (const geokit::GeoPage* page = pageOfItem(item))
            showPageRows(*page);
    } else if (const auto* mapframeData = dynamic_cast<MapframeItemData*>(data)) {
        // The page is found through the parent node, so when pageOfItem rejects that page its map
        // frames show nothing either.
        const geokit::GeoPage* page = pageOfItem(tree_->GetItemParent(item));
        if (const geokit::Mapframe* mapframe = page ? page->mapframeById(mapframeData->value()) : nullptr)
            showMapframeRows(*mapframe);
    }
    // Done after the rows are in, because the widths are fitted to the present contents.
    for (int column = 0; column < list_->GetColumnCount(); ++column)
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    // Appending leaves the insertion point at the end; going back to 0 shows the text from its
    // first row.
    details_->SetInsertionPoint(0);
}

// The English row names are also the keys that addRow translates, so a reworded name needs its
// catalogue entry changed with it.
void CartelleFilePropertiesDialog::showPageRows(const geokit::GeoPage& page) {
    const geokit::GeoPageType& type = page.type();
    addRow("Creator", guikit::wxFromString(type.creatorName), true);
    addRow("Producer", guikit::wxFromString(type.producerName), true);
    addRow("Vendor", guikit::wxFromString(type.vendorName), true);
}

// Rows passed with false appear under "More" alone: the matrix, the point lists and the encoding.
// The others appear in both places.
void CartelleFilePropertiesDialog::showMapframeRows(const geokit::Mapframe& mapframe) {
    const geokit::MapframeType& type = mapframe.type();
    addRow("Coordinate Transformation Matrix", formatPropertiesMatrix(mapframe.pageToWorldTransform()), false);
    addRow("Creator", guikit::wxFromString(type.creatorName), true);
    addRow("Display Coordinate System", guikit::wxFromString(mapframe.displayCoordSysText()), true);
    addRow("Description", guikit::wxFromString(mapframeDescription(mapframe)), true);
    addRow("Format", guikit::wxFromString(type.encoding), false);
    addRow("Geo Registration/PDF", formatPropertiesPointList(mapframe.pagePoints()), false);
    addRow("Geo Registration/Geographic", formatPropertiesPointList(mapframe.worldPoints()), false);
    addRow("Map Coordinate System", guikit::wxFromString(mapframe.coordSys().toWkt()), true);
    addRow("Neatline", formatPropertiesPointList(mapframe.neatline()), false);
    addRow("Producer", guikit::wxFromString(type.producerName), true);
    addRow("Vendor", guikit::wxFromString(type.vendorName), true);
    addRow("Version", guikit::wxFromString(toolkit::formatVersion(type.version1)), true);
    addRow("UUID", guikit::wxFromString(mapframe.uuid().text()), true);
}

void CartelleFilePropertiesDialog::addRow(const char* name, const wxString& value, bool inList) {
    const wxString translated = wxGetTranslation(name);
    if (inList) {
        // Inserting at the current count appends the row, and the answered index is where the
        // value goes.
        const long row = list_->InsertItem(list_->GetItemCount(), translated);
        list_->SetItem(row, 1, value);
    }
    // The default style applies to text appended afterwards. It must go back to normal before the
    // value, or the value would be underlined too.
    details_->SetDefaultStyle(underlinedStyle_);
    details_->AppendText(translated);
    details_->SetDefaultStyle(normalStyle_);
    details_->AppendText(": " + value + "\n");
}

void CartelleFilePropertiesDialog::OnHelp(wxCommandEvent&) {
    showHelpTopic(kToolbarHelpBook, false, 0);
}

void CartelleFilePropertiesDialog::OnClose(wxCloseEvent&) {
    // Comes before Destroy, because wx may delete a top-level window only later; until then
    // filePropertiesDialogFor would still answer this dialog.
    endRegistration();
    Destroy();
}

void CartelleFilePropertiesDialog::OnCloseButton(wxCommandEvent&) {
    // The default wx handling of wxID_CANCEL would merely hide a modeless dialog. Close leads to
    // OnClose, which ends the registration and destroys the window.
    Close();
}

void CartelleFilePropertiesDialog::OnTreeDeleteItem(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    delete tree_->GetItemData(item);
    // The tree deletes any data an item still holds, so the pointer must be cleared here or the
    // data would be freed twice.
    tree_->SetItemData(item, nullptr);
}

void setFilePropertiesNotificationOwner(host::ExtensionId owner) {
    notificationOwner = owner;
}

CartelleFilePropertiesDialog* filePropertiesDialogFor(host::PDDoc document) {
    const auto entry = openDialogs().find(acrokit::docKeyOf(document));
    return entry == openDialogs().end() ? nullptr : entry->second;
}

void showFilePropertiesDialog() {
    const host::AVDoc view = host::avAppGetActiveDoc();
    if (!view || !wxTheApp)
        return;
    const host::PDDoc document = host::avDocGetPDDoc(view);
    if (!document)
        return;
    if (CartelleFilePropertiesDialog* open = filePropertiesDialogFor(document)) {
        // A hidden dialog is shown again with its present tree, since filled_ keeps OnInitDialog
        // from filling it anew.
        if (!open->IsShown())
            libacro::showOnScreen(open);
        open->Raise();
        open->SetFocus();
        return;
    }
    auto* dialog = new CartelleFilePropertiesDialog(document, libacro::createHiddenParentFrame());
    dialog->registerWithHost();
    registerDocumentEndsOnce();
    libacro::placeFloatingWindow(dialog, view);
    libacro::showOnScreen(dialog);
}

void onDocumentEnds(const host::Notification&, void*) {
    libacro::guardHostCall("vantorel::plugin::onDocumentEnds", [] {
        // The closed view's document can no longer be asked of the view: the
        // dialogs whose documents have no open view left are the ones to end.
        std::vector<CartelleFilePropertiesDialog*> ended;
        // Collected first and closed afterwards, because closing a dialog erases its entry from
        // the map this loop walks. A document with a second view open still has a view here, so
        // its dialog stays.
        for (const auto& [key, dialog] : openDialogs()) {
            if (!host::avAppDocForPDDoc(dialog->document()))
                ended.push_back(dialog);
        }
        for (CartelleFilePropertiesDialog* dialog : ended)
            dialog->Close(true);
    });
}

void endFilePropertiesDialogs() {
    // Copied out first, because each destructor erases its dialog from the map. The dialogs are
    // deleted at once and not closed, as Destroy could leave the deletion to a later moment.
    std::vector<CartelleFilePropertiesDialog*> open;
    for (const auto& [key, dialog] : openDialogs())
        open.push_back(dialog);
    for (CartelleFilePropertiesDialog* dialog : open)
        delete dialog;
    if (documentEndsRegistered) {
        // Names the same event, owner, callback and client data as the registration did.
        host::notifyUnregister(host::notify::ViewClosed, registeredOwner, &onDocumentEnds, nullptr);
        documentEndsRegistered = false;
    }
}

} // namespace vantorel::plugin
