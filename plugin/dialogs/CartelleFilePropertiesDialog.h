#pragma once
// The modeless dialog that shows what the plug-in knows about the
// georeferencing of a document: a tree of the document, its pages that carry
// map frames and their map frames, and for the selected page or map frame
// its named properties, in a list and (with those too long for a list) in a
// text under "More".
//
// One dialog per document at most. It is made by the menu command for the
// active document, brought forward by later commands, and ends when the
// user closes it or when the document's last view closes. While it lives,
// its window is in the host's window table as a modeless dialog; it leaves
// the table exactly once, when the dialog ends, whichever way it ends.
//
// Thread: the host's user-interface thread only, with wx running. The
// process-wide map of open dialogs is not locked.

#include "host/Notify.h"
#include "host/PDDoc.h"
#include "toolkit/Uuid.h"

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

class wxListCtrl;

namespace yanal {
class Polygon;
class Transform;
} // namespace yanal

namespace vantorel::geokit {
class GeoDoc;
class GeoPage;
class Mapframe;
} // namespace vantorel::geokit

namespace vantorel::plugin {

// A value kept on a tree item; owned by the tree, which deletes it with its
// item (OnTreeDeleteItem).
template <class Value>
class TreeItemData : public wxTreeItemData {
public:
    explicit TreeItemData(const Value& value) : value_(value) {}
    const Value& value() const { return value_; }

private:
    Value value_;
};

// A page node carries the page's index (0-based), a map-frame node the map
// frame's identifier; the root has no data.
using PageItemData = TreeItemData<unsigned int>;
using MapframeItemData = TreeItemData<toolkit::Uuid>;

class CartelleFilePropertiesDialog : public wxDialog {
public:
    // Lays the dialog out; the tree is filled when the dialog is first
    // shown (OnInitDialog). The dialog is not registered anywhere yet.
    CartelleFilePropertiesDialog(host::PDDoc document, wxWindow* parent);
    // Leaves the host's window table and the map of open dialogs when it
    // has not already (a dialog deleted without being closed).
    ~CartelleFilePropertiesDialog() override;

    host::PDDoc document() const { return document_; }
    wxTreeCtrl* tree() const { return tree_; }
    wxListCtrl* propertyList() const { return list_; }
    wxTextCtrl* detailText() const { return details_; }

    // Registers the dialog's window with the host as a modeless dialog and
    // enters the dialog in the map of open dialogs.
    void registerWithHost();

    void OnInitDialog(wxInitDialogEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    // Leaves the window table and the map, then destroys the dialog.
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnTreeDeleteItem(wxTreeEvent& event);

private:
    void fillTree();
    void showPageRows(const geokit::GeoPage& page);
    void showMapframeRows(const geokit::Mapframe& mapframe);
    // The row in the detail text (name underlined), and in the list too
    // when inList is set; the name is translated.
    void addRow(const char* name, const wxString& value, bool inList);
    geokit::GeoDoc* geoDoc() const;
    // The page of a page node; null when the page at its index holds none of
    // the node's map frames any more (pages moved since the tree was filled).
    geokit::GeoPage* pageOfItem(const wxTreeItemId& item) const;
    // Undoes registerWithHost; does nothing the second time.
    void endRegistration();

    host::PDDoc document_;
    wxTreeCtrl* tree_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxTextCtrl* details_ = nullptr;
    wxTextAttr normalStyle_;
    wxTextAttr underlinedStyle_;
    void* registeredWindow_ = nullptr;  // the native window in the host's table
    bool inMap_ = false;
    bool filled_ = false;

    wxDECLARE_EVENT_TABLE();
};

// The menu command: for the PD document of the active view, brings its open
// dialog forward, or makes, registers and shows a new one (the first one
// made also registers onDocumentEnds with the host). Nothing without an
// active view or document, or while wx does not run.
void showFilePropertiesDialog();

// The host's notification that a view has closed: every dialog whose
// document has no open view left is closed.
void onDocumentEnds(const host::Notification& notification, void* clientData);

// The plug-in that owns onDocumentEnds's registration (initialisation sets
// it; null until then).
void setFilePropertiesNotificationOwner(host::ExtensionId owner);

// The open dialog of the document; null when none.
CartelleFilePropertiesDialog* filePropertiesDialogFor(host::PDDoc document);

// At unload: deletes every open dialog and takes onDocumentEnds back from
// the host, so that no later notification reaches the unloaded plug-in.
void endFilePropertiesDialogs();

// The texts of the page-to-world matrix and of a point list as the dialog
// shows them (numbers in "%f" in the C locale).
wxString formatPropertiesMatrix(const yanal::Transform& matrix);
wxString formatPropertiesPointList(const yanal::Polygon& points);

} // namespace vantorel::plugin
