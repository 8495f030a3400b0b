#include "viewtools/GeoLocatorDialog.h"

#include "coordsel/CoordinateSelectorDialog.h"
#include "geokit/CoordSys.h"
#include "geokit/GeoDoc.h"
#include "geokit/Mapframe.h"
#include "guikit/DialogLayout.h"
#include "guikit/FullWidth.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/CursorLocation.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/Events.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/notification/PluginNotifications.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/LocateCoordinate.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace vantorel::viewtools {

namespace {

namespace events = orvanta::Events;
using libacro::AVDocManager;
using plugin::CoordinateReadout;
using plugin::UserPreferences;

// The controls' identifiers, fresh ones taken when the library loads.
const wxWindowID kLonLabelId = wxNewId();
const wxWindowID kLonFieldId = wxNewId();
const wxWindowID kLatLabelId = wxNewId();
const wxWindowID kLatFieldId = wxNewId();
const wxWindowID kEleLabelId = wxNewId();
const wxWindowID kEleFieldId = wxNewId();
const wxWindowID kClearId = wxNewId();
const wxWindowID kGoId = wxNewId();
const wxWindowID kMenuButtonId = wxNewId();

// What the fields show without a reading.
const wxString kNoValue("-- --");

using guikit::kDialogItemBorder;
const wxSize kSpacerSize(34, 23);
const wxSize kMenuButtonSize(32, 23);
// A remembered offset off the primary screen gives way to this one.
// The menu opens this far below the menu button.
constexpr int kMenuGap = 2;

using guikit::translatedText;

toolkit::String toToolkit(const wxString& text) { return toolkit::String(text.utf8_string()); }

// The menu button's picture: "icon2.ico" of "resource.zip" in the folder
// CARTELLE_DATA names, read through wx's file system as an ICO image; an
// invalid bitmap when any step fails.
wxBitmap menuButtonPicture() {
    const char* folder = std::getenv("CARTELLE_DATA");
    if (!folder || !*folder)
        return wxBitmap();
    const wxFileName archive(wxString::FromUTF8(folder), "resource.zip");
    wxFileSystem files;
    const std::unique_ptr<wxFSFile> member(
        files.OpenFile(wxFileSystem::FileNameToURL(archive) + "#zip:icon2.ico", wxFS_READ));
    if (!member || !member->GetStream())
        return wxBitmap();
    // A damaged icon falls back to the text button, with no box of wx's own.
    const wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(*member->GetStream(), wxBITMAP_TYPE_ICO) || !image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

wxButton* makeMenuButton(wxWindow* parent) {
    const wxBitmap picture = menuButtonPicture();
    if (picture.IsOk())
        return new wxBitmapButton(parent, kMenuButtonId, picture, wxDefaultPosition, kMenuButtonSize);
    return new wxButton(parent, kMenuButtonId, translatedText("Menu"), wxDefaultPosition, kMenuButtonSize,
                        wxBU_EXACTFIT);
}

// The view showing the document; null when none does.
host::AVDoc locatorViewOf(host::PDDoc document) {
    return document ? host::avAppDocForPDDoc(document) : host::AVDoc();
}

// The file name of the document's path, as the window's title ends.
wxString locatorFileName(host::AVDoc view) {
    const host::Atom path = view ? libacro::docFilePath(view) : host::Atom();
    if (!path)
        return wxString();
    return wxFileName(wxString::FromUTF8(host::atomToString(path))).GetFullName();
}

// Whether a window's top-left at (x, y) lies on the primary screen.
bool placeOnPrimaryScreen(int x, int y) { return x >= 0 && y >= 0 && libacro::fitsOnScreen(x, y); }

bool isGridSystemName(const wxString& name) {
    const wxString upper = name.Upper();
    return upper == "MGRS" || upper == "USNG" || upper == "BNG" || upper == "GEOREF";
}

// The wrapper the selector is built over reports the host window's size:
// the selector takes its height limit from its parent's height.
void sizeLikeHostWindow(wxWindow* wrapper, host::AVDoc view) {
    if (!wrapper || !view)
        return;
    const host::AVDevRect frame = host::avWindowGetFrame(host::avDocGetWindow(view));
    wrapper->SetSize(frame.right - frame.left, frame.bottom - frame.top);
}

} // namespace

// The system is held, so that its definition cannot be freed and its
// address taken by another one while the name is kept.
struct GeoLocatorDialog::DisplayName {
    const CoordinateReadout* readout = nullptr;
    std::optional<geokit::CoordSys> system;
    wxString gridName;
    wxString name;
};

GeoLocatorDialog::GeoLocatorDialog(geokit::GeoDoc* document, wxWindow* parent)
    : wxFrame(parent, wxID_ANY,
              translatedText("Locate ") + locatorFileName(locatorViewOf(libacro::hostDocumentOf(document))),
              wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR),
      pdDoc_(libacro::hostDocumentOf(document)), adoptedParent_(parent),
      ownReadout_(new CoordinateReadout(2, libacro::hostDocumentOf(document))), readout_(ownReadout_),
      displayName_(std::make_unique<DisplayName>()) {
    const plugin::GeoToolInfo* info = plugin::geoToolInfoOf(document);
    const bool tracking = info && info->tracking;
    readout_->setUpdating(tracking);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetDoubleBuffered(true);
    buildControls();
    buildMenu(tracking);
    clearButton_->Enable(!tracking);
    goButton_->Disable();
    connectEvents();
    events::GUIEventDispatcher::instance().attach(this);
    UserPreferences::instance().attach(this);
    observing_ = true;
    Fit();
    placeWindow();
}

GeoLocatorDialog::~GeoLocatorDialog() {
    detachObservers();
    unregisterModeless();
    // The lender's displays no longer feed the window.
    if (readoutLent_) {
        if (auto* factory = orvanta::MiniDisplays::MCDlgControllerFactory::existing())
            factory->unfreezeDoc(pdDoc_);
    }
    // Deleted by wx when idle, when the document may be gone: the document
    // was left in Destroy.
    readout_ = nullptr;
    delete ownReadout_;
    // The container goes after this window has left its children.
    if (adoptedParent_)
        adoptedParent_->Destroy();
}

void GeoLocatorDialog::buildControls() {
    box_ = new wxStaticBoxSizer(wxVERTICAL, this, translatedText("Place pointer on Map"));
    auto* rows = new wxFlexGridSizer(3, 2, 0, 0);
    rows->AddGrowableCol(1);
    auto addRow = [&](guikit::zvqStaticText*& label, wxWindowID labelId, const char* text, wxTextCtrl*& field,
                      wxWindowID fieldId, long fieldStyle) {
        label = new guikit::zvqStaticText(guikit::kDialogLabelWrapWidth, this, labelId, translatedText(text),
                                          wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        field = new wxTextCtrl(this, fieldId, kNoValue, wxDefaultPosition, wxDefaultSize, fieldStyle);
        rows->Add(label, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
        rows->Add(field, 3, wxALL | wxEXPAND, kDialogItemBorder);
    };
    addRow(lonLabel_, kLonLabelId, "Lon:", lonField_, kLonFieldId, wxTE_PROCESS_ENTER);
    addRow(latLabel_, kLatLabelId, "Lat:", latField_, kLatFieldId, wxTE_PROCESS_ENTER);
    addRow(eleLabel_, kEleLabelId, "Ele:", eleField_, kEleFieldId, wxTE_PROCESS_ENTER | wxTE_READONLY);
    eleLabel_->Hide();
    eleField_->Hide();
    box_->Add(rows, 1, wxEXPAND);

    auto* buttons = new wxFlexGridSizer(1, 4, 0, 0);
    buttons->Add(kSpacerSize.x, kSpacerSize.y);
    clearButton_ = new wxButton(this, kClearId, translatedText("Clear"));
    goButton_ = new wxButton(this, kGoId, translatedText("GO"));
    menuButton_ = makeMenuButton(this);
    for (wxButton* button : {clearButton_, goButton_, menuButton_})
        buttons->Add(button, 0, wxALL, kDialogItemBorder);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    column->Add(buttons, 0, wxALL, kDialogItemBorder);
    SetSizer(column);
}

void GeoLocatorDialog::buildMenu(bool tracking) {
    menu_ = new wxMenu();
    if (!host::avAppInBrowser())
        menu_->Append(kProjectionItem, translatedText("Set Projection Parameters"));
    menu_->AppendCheckItem(kKeepZoomItem, translatedText("Maintain Zoom Level"));
    menu_->AppendCheckItem(kTrackCursorItem, translatedText("Track Cursor"));
    menu_->Check(kKeepZoomItem, keepZoom_);
    menu_->Check(kTrackCursorItem, tracking);
}

void GeoLocatorDialog::connectEvents() {
    for (wxTextCtrl* field : {lonField_, latField_, eleField_}) {
        field->Bind(wxEVT_TEXT, &GeoLocatorDialog::OnText, this);
        field->Bind(wxEVT_TEXT_ENTER, &GeoLocatorDialog::OnEnter, this);
    }
    Bind(wxEVT_BUTTON, &GeoLocatorDialog::OnClear, this, kClearId);
    Bind(wxEVT_BUTTON, &GeoLocatorDialog::OnGo, this, kGoId);
    Bind(wxEVT_BUTTON, &GeoLocatorDialog::OnMenuButton, this, kMenuButtonId);
    Bind(wxEVT_MENU, &GeoLocatorDialog::OnSetProjection, this, kProjectionItem);
    Bind(wxEVT_MENU, &GeoLocatorDialog::OnKeepZoom, this, kKeepZoomItem);
    Bind(wxEVT_MENU, &GeoLocatorDialog::OnTrackCursor, this, kTrackCursorItem);
    Bind(wxEVT_CLOSE_WINDOW, &GeoLocatorDialog::OnClose, this);
}

void GeoLocatorDialog::showModeless() {
    libacro::showOnScreen(this);
    if (!registeredHandle_ && GetHandle()) {
        registeredHandle_ = GetHandle();
        host::avWinRegisterModeless(registeredHandle_);
    }
}

bool GeoLocatorDialog::Destroy() {
    if (!leaving_) {
        leaving_ = true;
        detachObservers();
        unregisterModeless();
        leaveDocument();
        Hide();
    }
    return wxFrame::Destroy();
}

// Whoever destroys the window (its own close paths, or the shell, which
// takes the entry out first), the document is still there now. While its
// host document is cached, the search state goes, and so does the entry
// when it is still this window; another window's entry and state stay.
void GeoLocatorDialog::leaveDocument() {
    AVDocManager& manager = AVDocManager::instance();
    if (!pdDoc_ || !manager.isCached(pdDoc_))
        return;
    acrokit::PdflGeoDoc* cached = manager.geoDocFor(pdDoc_);
    if (!cached)
        return;
    void* entry = cached->properties().find(libacro::kGeoLocatorDialogKey);
    if (entry && entry != static_cast<wxWindow*>(this))
        return;
    cached->properties().remove(libacro::kGeoLocatorDialogKey);
    forgetLocateState(cached);
}

void GeoLocatorDialog::detachObservers() {
    if (!observing_)
        return;
    observing_ = false;
    events::GUIEventDispatcher::instance().detach(this);
    UserPreferences::instance().detach(this);
}

void GeoLocatorDialog::unregisterModeless() { libacro::unregisterModelessQuietly(registeredHandle_); }

geokit::GeoDoc* GeoLocatorDialog::document() const {
    return AVDocManager::instance().findCachedIf(&isGeoLocatorWindow,
                                                 static_cast<wxWindow*>(const_cast<GeoLocatorDialog*>(this)));
}

// ---- Observer -----------------------------------------------------------------

void GeoLocatorDialog::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (dynamic_cast<plugin::PreferencesSaved*>(args)) {
        placeWindow();
        return;
    }
    if (auto* move = dynamic_cast<events::MouseMoveEvent*>(args)) {
        if (move->pageView && host::avDocGetPDDoc(host::avPageViewGetAVDoc(move->pageView)) == pdDoc_)
            followCursor(false);
    } else if (auto* move3D = dynamic_cast<events::MouseMove3DEvent*>(args)) {
        if (move3D->docView && host::avDocGetPDDoc(move3D->docView) == pdDoc_)
            followCursor(true);
    } else if (auto* closing = dynamic_cast<events::DocCloseEvent*>(args)) {
        if (closing->doc == pdDoc_)
            Destroy();
    } else if (auto* saved = dynamic_cast<events::DocDidSave*>(args)) {
        if (saved->doc == pdDoc_)
            Destroy();
    }
}

void GeoLocatorDialog::followCursor(bool threeD) {
    const libacro::CursorLocation& location = libacro::sharedCursorLocation();
    readout_->update(location);
    currentMapframe_ = const_cast<geokit::Mapframe*>(location.mapframe);
    const plugin::GeoToolInfo* info = plugin::geoToolInfoOf(document());
    if (!info || !info->tracking)
        return;
    setEleRowShown(threeD);
    const bool overMapframe = location.inMapframe && location.mapframe;
    if (overMapframe) {
        rememberShownPlace(location);
        refreshFields();
        Fit();
    } else {
        clearFields();
    }
    goButton_->Enable(overMapframe);
}

void GeoLocatorDialog::showLocation() {
    const libacro::CursorLocation& location = libacro::sharedCursorLocation();
    const bool updating = readout_->updating();
    readout_->setUpdating(true);
    readout_->update(location);
    readout_->setUpdating(updating);
    currentMapframe_ = const_cast<geokit::Mapframe*>(location.mapframe);
    if (location.inMapframe && location.mapframe) {
        rememberShownPlace(location);
        refreshFields();
    }
}

void GeoLocatorDialog::rememberShownPlace(const libacro::CursorLocation& location) {
    shownPlace_ = ShownPlace();
    if (location.mapframe->is3D() || !location.avDoc || !host::avDocIsOpen(location.avDoc))
        return;
    const host::AVPageView pageView = host::avDocGetPageView(location.avDoc);
    if (!pageView)
        return;
    shownPlace_ = ShownPlace{location.avDoc, host::avPageViewGetPageNum(pageView), location.pagePointFixed};
}

void GeoLocatorDialog::showAgainInDisplaySystem() {
    const ShownPlace place = shownPlace_;
    const host::AVPageView pageView =
        place.view && host::avDocIsOpen(place.view) ? host::avDocGetPageView(place.view) : host::AVPageView();
    // A place on a page the view no longer shows is not read again: its
    // device point would lie on the page shown now. Typed texts stay.
    if (showLiveValues_ && pageView && host::avPageViewGetPageNum(pageView) == place.pageNum) {
        // A record of its own: the shared one stays the cursor's.
        libacro::CursorLocation location;
        const host::AVDevPoint device = host::avPageViewPointToDevice(pageView, place.page);
        if (libacro::locateCursor(location, pageView, device.x, device.y)) {
            const bool updating = readout_->updating();
            readout_->setUpdating(true);
            readout_->update(location);
            readout_->setUpdating(updating);
            refreshFields();
            return;
        }
    }
    // No reading to show again: the system's labels beside the values, and
    // its name over typed ones.
    bool relabelled = !showLiveValues_ && setBoxLabel(displayName());
    guikit::zvqStaticText* labels[] = {lonLabel_, latLabel_, eleLabel_};
    for (int line = 1; line <= 3; ++line) {
        const wxString text = guikit::wxFromString(readout_->label(line));
        if (labels[line - 1]->GetLabel() != text) {
            labels[line - 1]->SetLabel(text);
            relabelled = true;
        }
    }
    if (relabelled)
        Fit();
}

void GeoLocatorDialog::showFrozen() {
    readout_->setUpdating(false);
    menu_->Check(kTrackCursorItem, false);
    clearButton_->Enable();
}

void GeoLocatorDialog::showTracking() {
    readout_->setUpdating(true);
    menu_->Check(kTrackCursorItem, true);
    clearButton_->Disable();
    goButton_->Disable();
}

// ---- Fields -------------------------------------------------------------------

const wxString& GeoLocatorDialog::displayName() {
    const CoordinateReadout& shown = *readout_;
    const wxString gridName = guikit::wxFromString(shown.gridName());
    const geokit::CoordSys& system = shown.displaySystem();
    DisplayName& kept = *displayName_;
    if (kept.readout != &shown || !kept.system || kept.system->def() != system.def() || kept.gridName != gridName) {
        kept.readout = &shown;
        kept.system.emplace(system);
        kept.gridName = gridName;
        kept.name =
            !gridName.empty() ? gridName : guikit::wxFromString(geokit::CoordSys::displayName(shown.coordSysLabel()));
    }
    return kept.name;
}

void GeoLocatorDialog::refreshFields() {
    if (!showLiveValues_ || !readout_)
        return;
    const CoordinateReadout& shown = *readout_;
    lonField_->ChangeValue(guikit::wxFromString(shown.valueLine(1)));
    latField_->ChangeValue(guikit::wxFromString(shown.valueLine(2)));
    eleField_->ChangeValue(guikit::wxFromString(shown.valueLine(3)));

    bool reshaped = false;
    guikit::zvqStaticText* labels[] = {lonLabel_, latLabel_, eleLabel_};
    for (int line = 1; line <= 3; ++line) {
        const wxString text = guikit::wxFromString(shown.label(line));
        if (labels[line - 1]->GetLabel() != text) {
            labels[line - 1]->SetLabel(text);
            reshaped = true;
        }
    }

    const wxString name = displayName();
    const bool elevation = shown.elevationRow();
    if (isGridSystemName(name)) {
        latField_->Disable();
        reshaped = setEleRowShown(elevation) || reshaped;
    } else {
        latField_->Enable();
        bool eleRow = elevation;
        if (name == "PDF")
            eleRow = false;
        else if (name.Upper() == "3D MODEL")
            eleRow = true;
        reshaped = setEleRowShown(eleRow) || reshaped;
    }
    // The readout offers no zone text of its own for the box: a
    // dynamic-zone system is named like any other.
    reshaped = setBoxLabel(name) || reshaped;
    // wx lays the children out again even where nothing moved, and GTK
    // follows with a layout of its own: only a reshaped window is fitted.
    if (reshaped)
        Fit();
}

void GeoLocatorDialog::clearFields() {
    shownPlace_ = ShownPlace();
    for (wxTextCtrl* field : {lonField_, latField_, eleField_})
        field->ChangeValue(kNoValue);
    const bool relabelled = setBoxLabel(translatedText("Place pointer on Map"));
    if (setEleRowShown(false) || relabelled)
        Layout();
}

// Setting the box's label, an equal one too, has GTK lay the label out and
// draw it again: only a changed label is set.
bool GeoLocatorDialog::setBoxLabel(const wxString& label) {
    wxStaticBox* box = box_->GetStaticBox();
    if (box->GetLabel() == label)
        return false;
    box->SetLabel(label);
    return true;
}

bool GeoLocatorDialog::setEleRowShown(bool shown) {
    if (eleField_->IsShown() == shown)
        return false;
    eleLabel_->Show(shown);
    eleField_->Show(shown);
    return true;
}

bool GeoLocatorDialog::eleRowShown() const { return eleField_->IsShown(); }

wxString GeoLocatorDialog::boxLabel() const { return box_->GetStaticBox()->GetLabel(); }

bool GeoLocatorDialog::readsGridReference() const {
    return readout_ && isGridSystemName(guikit::wxFromString(readout_->gridName()));
}

void GeoLocatorDialog::useReadout(CoordinateReadout* lent) {
    readoutLent_ = lent != nullptr;
    readout_ = lent ? lent : ownReadout_;
    refreshFields();
}

// ---- Handlers -----------------------------------------------------------------

void GeoLocatorDialog::OnText(wxCommandEvent&) {
    clearButton_->Enable();
    showLiveValues_ = false;
    const bool lonGiven = !guikit::foldFullWidth(lonField_->GetValue()).empty();
    const bool latGiven = !guikit::foldFullWidth(latField_->GetValue()).empty();
    goButton_->Enable(lonGiven && (latGiven || readsGridReference()));
}

void GeoLocatorDialog::OnEnter(wxCommandEvent& event) {
    // Enter is GO: nothing while GO is not offered.
    if (goButton_->IsEnabled())
        OnGo(event);
}

void GeoLocatorDialog::OnGo(wxCommandEvent&) {
    geokit::GeoDoc* owner = document();
    if (!owner)
        return;
    LocateRequest request;
    request.document = owner;
    request.lonText = toToolkit(guikit::foldFullWidth(lonField_->GetValue()));
    request.latText = toToolkit(guikit::foldFullWidth(latField_->GetValue()));
    request.eleText = toToolkit(guikit::foldFullWidth(eleField_->GetValue()));
    request.readout = readout_;
    request.currentMapframe = currentMapframe_;
    request.keepZoom = keepZoom_;
    locateTypedCoordinate(request);
}

void GeoLocatorDialog::OnClear(wxCommandEvent&) {
    showLiveValues_ = true;
    geokit::GeoDoc* owner = document();
    forgetLocateState(owner);
    unfreezeCoordinateDisplay(owner);
    for (wxTextCtrl* field : {lonField_, latField_, eleField_})
        field->ChangeValue(wxString());
}

void GeoLocatorDialog::OnMenuButton(wxCommandEvent&) {
    PopupMenu(menu_, menuButton_->GetPosition() + wxPoint(0, menuButton_->GetSize().y + kMenuGap));
}

void GeoLocatorDialog::OnTrackCursor(wxCommandEvent&) {
    geokit::GeoDoc* owner = document();
    if (!owner)
        return;
    const bool ticked = menu_->IsChecked(kTrackCursorItem);
    readout_->setUpdating(ticked);
    if (ticked)
        unfreezeCoordinateDisplay(owner);
    else
        freezeCoordinateDisplay(owner);
}

void GeoLocatorDialog::OnKeepZoom(wxCommandEvent&) {
    if (document())
        keepZoom_ = menu_->IsChecked(kKeepZoomItem);
}

void GeoLocatorDialog::OnSetProjection(wxCommandEvent&) {
    if (!document())
        return;
    if (geokit::Mapframe* centre = pageViewCentreCoordinate(libacro::activeGeoPage(AVDocManager::instance())))
        currentMapframe_ = centre;

    // The selector runs over the front view's host window, disabled
    // meanwhile unless the view is shown in a web browser.
    const host::AVDoc front = host::avAppGetActiveDoc();
    void* hostWindow = libacro::hostWindowForDoc(front);
    std::optional<guikit::DisabledHostWindow> disabled;
    std::unique_ptr<wxWindow> wrapper;
    wxWindow* parent = nullptr;
    if (!host::avAppInBrowser()) {
        disabled.emplace(hostWindow);
        parent = disabled->wrapper();
    } else {
        wrapper.reset(libacro::createAcrobatParentWindow());
        parent = wrapper.get();
    }
    sizeLikeHostWindow(parent, front);

    coordsel::CoordinateSelectorDialog selector(parent, currentMapframe_ && currentMapframe_->is3D());
    selector.Validate();
    selector.ShowCustomPage();
    selector.SetCoordinateSystem(currentMapframe_ ? guikit::wxFromString(currentMapframe_->worldUnit().name())
                                                  : wxString(),
                                 guikit::wxFromString(readout_->coordSysLabel()));
    libacro::setTransientForHostWindow(&selector, hostWindow);
    if (libacro::runModalDialog(&selector) == wxID_OK)
        applyDisplaySystem(selector.GetCoordinateSystem());
    selector.ShowPredefinedPage();
}

void GeoLocatorDialog::applyDisplaySystem(const wxString& systemText) {
    if (!readout_)
        return;
    readout_->setCoordSysText(toToolkit(systemText));
    showAgainInDisplaySystem();
    if (readout_->kind() != 0)
        return;
    geokit::GeoDoc* owner = document();
    void* editor = owner ? owner->properties().find(plotwise::notification::kEditorKey) : nullptr;
    const auto& notify = plugin::ShellServices::instance().markupEditorPreferencesChanged;
    if (editor && notify)
        notify(editor);
}

// ---- Placement and closing ----------------------------------------------------

void GeoLocatorDialog::placeWindow() {
    const host::AVDoc view = locatorViewOf(pdDoc_);
    if (!view)
        return;
    // The offset counts from the page view's corner, below the window's
    // menu bar and toolbars; the place is kept clear of them and of the
    // other floating windows.
    const UserPreferences& preferences = UserPreferences::instance();
    libacro::placeFloatingWindow(this, view,
                                 libacro::rememberedOffset(preferences.llDisplayLeft, preferences.llDisplayTop));
}

void GeoLocatorDialog::storeOffset() {
    const host::AVDoc view = locatorViewOf(pdDoc_);
    if (!IsShown() || !view)
        return;
    const wxPoint place = GetPosition();
    if (!placeOnPrimaryScreen(place.x, place.y))
        return;
    host::AVDevRect frame{};
    if (!libacro::hostFrameOfView(view, frame))
        return;
    UserPreferences& preferences = UserPreferences::instance();
    preferences.llDisplayLeft = place.x - frame.left;
    preferences.llDisplayTop = place.y - frame.top;
}

void GeoLocatorDialog::OnClose(wxCloseEvent&) {
    storeOffset();
    // A window whose document left the cache goes all the same.
    Destroy();
}

} // namespace vantorel::viewtools
