#include "georeg/GeoRegistrationDialog.h"

#include "coordsel/CoordinateSelectorDialog.h"
#include "coordsel/SimpleCoordSelectorDlg.h"
#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "georeg/NeatlineDialog.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/Events.h"
#include "plugin/UserPreferences.h"
#include "plugin/app/Help.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/yanal/Transform.h"
#include "viewtools/MapframeSelect.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <memory>
#include <utility>

namespace vantorel::georeg {

namespace {

constexpr int kDialogLabelWrap = 300;
using guikit::kDialogItemBorder;
constexpr int kDialogHelpTopic = 5;

toolkit::String dialogText(const wxString& text) { return toolkit::String(text.utf8_string()); }

int systemCompatibility(const wxString& text) { return geokit::Mapframe::getCompatibility(dialogText(text)); }

// The window ids, made once for the process.
struct GeoRegistrationIds {
    wxWindowID description = wxNewId();
    wxWindowID descriptionLabel = wxNewId();
    wxWindowID threeD = wxNewId();
    wxWindowID mapButton = wxNewId();
    wxWindowID mapLabel = wxNewId();
    wxWindowID pointsButton = wxNewId();
    wxWindowID pointsLabel = wxNewId();
    wxWindowID userButton = wxNewId();
    wxWindowID userLabel = wxNewId();
    wxWindowID sameAsMap = wxNewId();
    wxWindowID neatlineButton = wxNewId();
    wxWindowID neatlineLabel = wxNewId();
    wxWindowID compatibilityLabel = wxNewId();
    wxWindowID choice = wxNewId();
    wxWindowID line = wxNewId();
};

const GeoRegistrationIds& dialogIds() {
    static const GeoRegistrationIds made;
    return made;
}

// The front geo document's 3-D mouse-click subject; null without either.
plugin::Js3DMouseClickSubject* frontDialogClickSubject() {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    if (!libacro::hasActiveGeoDoc(manager))
        return nullptr;
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager);
    if (!document)
        return nullptr;
    return static_cast<plugin::Js3DMouseClickSubject*>(
        document->properties().find(toolkit::String(plotwise::notification::kMouseClickKey)));
}

guikit::zvqStaticText* makeDialogLabel(wxWindow* parent, wxWindowID id, const char* text, const char* name) {
    return new guikit::zvqStaticText(kDialogLabelWrap, parent, id, guikit::translatedText(text), wxDefaultPosition,
                                     wxDefaultSize, 0, name);
}

} // namespace

GeoRegistrationDialog::GeoRegistrationDialog(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, guikit::translatedText("GeoRegistration"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR),
      parentWindow_(parent), axisX_(guikit::translatedText("x")), axisY_(guikit::translatedText("y")),
      axisZ_(guikit::translatedText("z")), modelId_(toolkit::Uuid::null()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    buildLayout();
    connectEvents();
}

GeoRegistrationDialog::~GeoRegistrationDialog() {
    if (neatlineWindow_) {
        if (plugin::Js3DMouseClickSubject* subject = frontDialogClickSubject())
            subject->detach(neatlineWindow_);
        endNeatlineWindow();
    }
    if (pointsWindow_)
        pointsWindow_->Destroy();
    libacro::unregisterModelessQuietly(registeredHandle_);
}

void GeoRegistrationDialog::buildLayout() {
    const GeoRegistrationIds& id = dialogIds();
    auto* grid = new wxGridBagSizer(kDialogItemBorder, kDialogItemBorder);
    auto at = [grid](wxWindow* window, int row, int column) {
        grid->Add(window, wxGBPosition(row, column), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    };
    auto button = [this](wxWindowID windowId, const char* text, const char* name) {
        return new wxButton(this, windowId, guikit::translatedText(text), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, name);
    };

    descriptionLabel_ = makeDialogLabel(this, id.descriptionLabel, "Description", "ID_DescriptionStaticText");
    descriptionBox_ = new wxTextCtrl(this, id.description, guikit::translatedText("My Map Frame"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "ID_DescriptionTextCtrl");
    threeDBox_ = new wxCheckBox(this, id.threeD, guikit::translatedText("3D"));
    at(descriptionLabel_, 0, 0);
    at(descriptionBox_, 0, 1);
    at(threeDBox_, 0, 2);

    mapCoordinatesButton_ = button(id.mapButton, "Map Coordinates", "ID_MapCoordinatesButton");
    mapSystemLabel_ = makeDialogLabel(this, id.mapLabel, "NOT SET", "ID_MapCoordinateSystemDescStaticText");
    at(mapCoordinatesButton_, 1, 0);
    at(mapSystemLabel_, 1, 1);

    registrationPointsButton_ = button(id.pointsButton, "Registration Points", "ID_RegistrationPointsButton");
    registrationPointsButton_->Disable();
    registrationPointsLabel_ = makeDialogLabel(this, id.pointsLabel, "NOT SET", "ID_RegistrationPointsDescStaticText");
    at(registrationPointsButton_, 2, 0);
    at(registrationPointsLabel_, 2, 1);

    userCoordinatesButton_ = button(id.userButton, "User Coordinates", "ID_UserCoordinatesButton");
    userSystemLabel_ = makeDialogLabel(this, id.userLabel, "NOT SET", "ID_UserCoordinatesDescStaticText");
    sameAsMapBox_ = new wxCheckBox(this, id.sameAsMap, guikit::translatedText("Same As Map"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_SameAsMapCheckBox");
    sameAsMapBox_->Disable();
    at(userCoordinatesButton_, 3, 0);
    at(userSystemLabel_, 3, 1);
    at(sameAsMapBox_, 3, 2);

    neatlineButton_ = button(id.neatlineButton, "Neatline", "ID_NeatlineButton");
    neatlineLabel_ = makeDialogLabel(this, id.neatlineLabel, "PAGE BOUNDS", "ID_NeatlineDescStaticText");
    at(neatlineButton_, 4, 0);
    at(neatlineLabel_, 4, 1);

    compatibilityLabel_ = makeDialogLabel(this, id.compatibilityLabel, "Make Compatible With", "ID_STATICTEXT1");
    wxArrayString entries;
    entries.Add(guikit::translatedText("Vantorel Toolbar 3+ (OGC)"));
    entries.Add(guikit::translatedText("Vantorel Toolbar 5+ (OGC Preferred)"));
    entries.Add(guikit::translatedText("Vantorel Toolbar 5+ (ISO Only)"));
    compatibilityChoice_ = new wxChoice(this, id.choice, wxDefaultPosition, wxDefaultSize, entries, 0,
                                        wxDefaultValidator, "ID_CHOICE1");
    const int preference = plugin::UserPreferences::instance().georegistrationFormat;
    // A preference outside the three entries starts on the first.
    compatibilityChoice_->SetSelection(preference >= 0 && preference <= 2 ? preference : kCompatibleOgc);
    updateOgcOnly();
    at(compatibilityLabel_, 5, 0);
    at(compatibilityChoice_, 5, 1);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxALL | wxEXPAND, kDialogItemBorder);
    column->Add(new wxStaticLine(this, id.line, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "ID_STATICLINE1"),
                0, wxALL | wxEXPAND, kDialogItemBorder);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_HELP, guikit::translatedText("Help")));
    okButton_ = new wxButton(this, wxID_OK, guikit::translatedText("OK"));
    okButton_->Disable();
    cancelButton_ = new wxButton(this, wxID_CANCEL, guikit::translatedText("Cancel"));
    buttons->AddButton(okButton_);
    buttons->AddButton(cancelButton_);
    buttons->Realize();
    guikit::useDefaultButton(*this, okButton_);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kDialogItemBorder);
    SetSizer(column);
    column->SetSizeHints(this);
    column->Fit(this);
}

void GeoRegistrationDialog::connectEvents() {
    const GeoRegistrationIds& id = dialogIds();
    Bind(wxEVT_TEXT, &GeoRegistrationDialog::OnDescriptionText, this, id.description);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnMapCoordinatesButtonClick, this, id.mapButton);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnRegistrationPointsButtonClick, this, id.pointsButton);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnUserCoordinatesButtonClick, this, id.userButton);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnNeatlineButtonClick, this, id.neatlineButton);
    Bind(wxEVT_CHECKBOX, &GeoRegistrationDialog::OnSameAsMapCheckBox, this, id.sameAsMap);
    Bind(wxEVT_CHECKBOX, &GeoRegistrationDialog::On3DCheckBox, this, id.threeD);
    Bind(wxEVT_CHOICE, &GeoRegistrationDialog::OnCompatibilityChoice, this, id.choice);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnHelpButtonClick, this, wxID_HELP);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnOkButtonClick, this, wxID_OK);
    Bind(wxEVT_BUTTON, &GeoRegistrationDialog::OnCancelButtonClick, this, wxID_CANCEL);
}

bool GeoRegistrationDialog::Show(bool show) {
    if (show)
        libacro::fitOnScreen(this);
    const bool changed = wxFrame::Show(show);
    if (show && !registeredHandle_) {
        if (void* handle = GetHandle()) {
            host::avWinRegisterModeless(handle);
            registeredHandle_ = handle;
        }
    }
    return changed;
}

// --- Labels and rules --------------------------------------------------------

wxString GeoRegistrationDialog::coordSysLabel(const wxString& text) {
    if (text == "PDF")
        return text;
    wxString prefix;
    wxString definition = text;
    const int colon = text.Find(':');
    if (colon != wxNOT_FOUND) {
        prefix = text.Left(colon) + " / ";
        definition = text.Mid(colon + 1);
    }
    // CoordSys reads texts without opening files or URLs; the name is the
    // projected, geographic or local system's.
    const geokit::CoordSys system(dialogText(definition));
    if (system.error())
        return prefix;
    return prefix + guikit::wxFromString(system.name());
}

wxString GeoRegistrationDialog::systemKindOf(const wxString& text) {
    if (text.Contains("PROJCS"))
        return "PROJECTED";
    if (text.Contains("LOCAL_CS"))
        return "LOCAL";
    return "GEOGRAPHIC";
}

bool GeoRegistrationDialog::canAccept() const {
    if (mapSystemText_.empty())
        return false;
    if ((existing_ && existing_->is3D()) || is3D_)
        return !worldPoints_.isEmpty() && !(modelId_ == toolkit::Uuid::null());
    if (worldPoints_.count() >= 2)
        return true;
    return existing_ && existing_->pagePoints().count() < 2;
}

void GeoRegistrationDialog::updateOkButton() { okButton_->Enable(canAccept()); }

void GeoRegistrationDialog::updateOgcOnly() { ogcOnly_ = compatibilityChoice_->GetSelection() == kCompatibleOgc; }

bool GeoRegistrationDialog::confirmIncompatibleSystem(const wxString& kind) {
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedText("Continue?").utf8_string();
    request.text = wxString::Format(
                       guikit::translatedText("The selected %s coordinate system is incompatible with the current "
                                              "compatibility settings. Click Yes to accept the selection and reset the "
                                              "compatibility setting. Click No to return to the Coordinate System "
                                              "Selector window and retain the compatibility setting."),
                       wxGetTranslation(kind))
                       .utf8_string();
    request.buttons = platform::BoxButtons::YesNo;
    request.icon = platform::BoxIcon::Question;
    return libacro::runModalMessageBox(request) == platform::BoxAnswer::Yes;
}

// --- Coordinate systems ------------------------------------------------------

void GeoRegistrationDialog::enableDocumentWindow(bool enable) {
    if (!host::avAppGetActiveDoc())
        return;
    // The wrapper stands for the front document's window; deleting it
    // leaves the host window as it is.
    std::unique_ptr<wxWindow> wrapper(libacro::createAcrobatParentWindow());
    if (wrapper)
        wrapper->Enable(enable);
}

bool GeoRegistrationDialog::selectCoordinateSystem(SystemTarget target) {
    const wxString& current = target == SystemTarget::Map ? mapSystemText_ : userSystemText_;
    const bool simple = current.empty() ? ogcOnly_ : ogcOnly_ && systemCompatibility(current) == 1;
    Hide();
    enableDocumentWindow(false);
    // The host window and this window come back however the selector ends.
    struct Restore {
        GeoRegistrationDialog* dialog;
        ~Restore() {
            dialog->enableDocumentWindow(true);
            dialog->Show();
        }
    } restore{this};
    return simple ? runSimpleSelector(target) : runFullSelector(target);
}

bool GeoRegistrationDialog::runFullSelector(SystemTarget target) {
    std::unique_ptr<wxWindow> parent(libacro::createAcrobatParentWindow());
    auto* selector = new coordsel::CoordinateSelectorDialog(parent.get(), false);
    struct Destroy {
        wxDialog* dialog;
        ~Destroy() { dialog->Destroy(); }
    } destroy{selector};
    if (target == SystemTarget::Map) {
        if (!mapSystemText_.empty())
            selector->SetCoordinateSystem(wxString(), mapSystemText_);
    } else {
        selector->ShowCustomPage();
        if (!userSystemText_.empty())
            selector->SetCoordinateSystem(userUnits_, userSystemText_);
    }
    if (libacro::runModalDialog(selector) != wxID_OK)
        return false;
    wxString chosen = selector->GetCoordinateSystem();
    if (target == SystemTarget::Map) {
        mapSystemText_ = chosen;
        return true;
    }
    const wxString dynamicZone = "DynamicZoneUTM:";
    const int at = chosen.Find(dynamicZone);
    if (at != wxNOT_FOUND)
        chosen = chosen.Left(at) + "Dynamic Zone UTM:" + chosen.Mid(at + dynamicZone.length());
    userSystemText_ = chosen;
    return true;
}

bool GeoRegistrationDialog::runSimpleSelector(SystemTarget target) {
    std::unique_ptr<wxWindow> parent(libacro::createAcrobatParentWindow());
    auto* selector = new coordsel::SimpleCoordSelectorDlg(parent.get());
    struct Destroy {
        wxDialog* dialog;
        ~Destroy() { dialog->Destroy(); }
    } destroy{selector};
    wxString& text = target == SystemTarget::Map ? mapSystemText_ : userSystemText_;
    if (target == SystemTarget::User)
        selector->SetUserCoordinateSystemMode();
    if (!text.empty())
        selector->SetFromWkt(text);
    if (libacro::runModalDialog(selector) != wxID_OK)
        return false;
    text = selector->result();
    return true;
}

void GeoRegistrationDialog::OnMapCoordinatesButtonClick(wxCommandEvent&) {
    try {
        if (!selectCoordinateSystem(SystemTarget::Map))
            return;
        modified_ = true;
        mapSystemLabel_->SetLabel(coordSysLabel(mapSystemText_));
        registrationPointsButton_->Enable();
        sameAsMapBox_->Enable();
        updateOkButton();
        systemKind_ = systemKindOf(mapSystemText_);
        if (mapSystemText_.Contains("LOCAL_CS")) {
            userCoordinatesButton_->Disable();
            userSystemText_.clear();
            userSystemLabel_->SetLabel(wxString());
        } else {
            userCoordinatesButton_->Enable();
        }
        Layout();
    } catch (...) {
        // A selector that fails leaves the dialog as the user last saw it.
    }
}

void GeoRegistrationDialog::OnUserCoordinatesButtonClick(wxCommandEvent&) {
    try {
        if (selectCoordinateSystem(SystemTarget::User)) {
            modified_ = true;
            userSystemLabel_->SetLabel(coordSysLabel(userSystemText_));
            Layout();
        }
    } catch (...) {
        // The texts stay as they were; OK is still re-evaluated below.
    }
    updateOkButton();
}

void GeoRegistrationDialog::OnSameAsMapCheckBox(wxCommandEvent&) {
    if (!mapSystemText_.empty()) {
        if (sameAsMapBox_->IsChecked()) {
            userSystemText_ = mapSystemText_;
            userSystemLabel_->SetLabel(coordSysLabel(mapSystemText_));
            Layout();
        } else {
            userSystemText_.clear();
            userSystemLabel_->SetLabel(guikit::translatedText("NOT SET"));
        }
    }
    modified_ = true;
}

void GeoRegistrationDialog::OnDescriptionText(wxCommandEvent&) { modified_ = true; }

void GeoRegistrationDialog::On3DCheckBox(wxCommandEvent&) {
    if (threeDBox_->IsChecked()) {
        is3D_ = true;
        neatlineButton_->SetLabel(guikit::translatedText("Model"));
        compatibilityChoice_->SetSelection(kCompatibleOgcPreferred);
        updateOgcOnly();
        compatibilityChoice_->Disable();
        neatline_.clear();
        neatlineLabel_->Hide();
    } else {
        is3D_ = false;
        neatlineButton_->SetLabel(guikit::translatedText("Neatline"));
        modelId_ = toolkit::Uuid::null();
        compatibilityChoice_->Enable();
        const bool ogcPreferred = plugin::UserPreferences::instance().georegistrationFormat != 0;
        compatibilityChoice_->SetSelection(ogcPreferred ? kCompatibleOgcPreferred : kCompatibleOgc);
        updateOgcOnly();
        neatlineLabel_->Show();
    }
    updateOkButton();
}

void GeoRegistrationDialog::OnCompatibilityChoice(wxCommandEvent&) {
    updateOgcOnly();
    bool accepted = false;
    if (!mapSystemText_.empty() && ogcOnly_ && systemCompatibility(mapSystemText_) != 1)
        accepted = confirmIncompatibleSystem("map");
    if (!userSystemText_.empty() && !accepted && ogcOnly_ && systemCompatibility(userSystemText_) != 1)
        accepted = confirmIncompatibleSystem("user");
    if (accepted) {
        compatibilityChoice_->SetSelection(kCompatibleOgcPreferred);
        updateOgcOnly();
    }
}

// --- Registration points and neatline ---------------------------------------

void GeoRegistrationDialog::OnRegistrationPointsButtonClick(wxCommandEvent&) {
    if (!pointsWindow_) {
        pointsWindow_ = new RegistrationPointsDialog(parentWindow_, systemKind_, is3D_);
        pointsWindow_->setOwner(this);
    }
    pointsWindow_->setRegistrationSystem(std::make_unique<geokit::CoordSys>(dialogText(mapSystemText_)));
    if (!pagePoints_.isEmpty())
        pointsWindow_->setPoints(pagePoints_, worldPoints_);
    libacro::showOnScreen(pointsWindow_);
    Hide();
}

void GeoRegistrationDialog::onRegistrationPointsClosed() {
    Show();
    if (pointsWindow_->result() == kResultOk) {
        modified_ = true;
        worldPoints_ = pointsWindow_->worldPolygon();
        pagePoints_ = pointsWindow_->pagePolygon();
        registrationPointsLabel_->SetLabel(guikit::translatedText("SET"));
        if (is3D_) {
            axisX_ = pointsWindow_->axisX();
            axisY_ = pointsWindow_->axisY();
            axisZ_ = pointsWindow_->axisZ();
            elevationUnit_ = pointsWindow_->elevationUnit();
            scaleX_ = pointsWindow_->scaleX();
            scaleY_ = pointsWindow_->scaleY();
            scaleZ_ = pointsWindow_->scaleZ();
        }
    }
    updateOkButton();
    pointsWindow_->closeSelectPointWindow();
    pointsWindow_->Hide();
    Refresh();
}

void GeoRegistrationDialog::OnNeatlineButtonClick(wxCommandEvent&) {
    neatlineParent_ = libacro::createAcrobatParentWindow();
    neatlineWindow_ = new NeatlineDialog(neatlineParent_, is3D_);
    if (void* handle = neatlineWindow_->GetHandle())
        host::avWinRegisterModeless(handle);
    neatlineWindow_->setOwner(this);
    if (is3D_) {
        if (plugin::Js3DMouseClickSubject* subject = frontDialogClickSubject())
            subject->attach(neatlineWindow_);
        if (!(modelId_ == toolkit::Uuid::null())) {
            neatlineWindow_->setModelId(modelId_);
            neatlineWindow_->selectModel();
        }
    } else if (!neatline_.isEmpty()) {
        neatlineWindow_->setNeatline(neatline_);
        neatlineWindow_->highlightNeatline();
    }
    libacro::showOnScreen(neatlineWindow_);
    Hide();
}

void GeoRegistrationDialog::onNeatlineClosed(bool accepted) {
    Show();
    if (accepted) {
        if (is3D_) {
            modelId_ = neatlineWindow_->modelId();
            neatlineLabel_->SetLabel(guikit::translatedText("SET"));
            updateOkButton();
        } else {
            neatline_ = neatlineWindow_->neatline();
            if (neatline_.isEmpty()) {
                neatlineLabel_->SetLabel(guikit::translatedText("PAGE BOUNDS"));
                setPageBoundsNeatline();
            } else if (neatline_.count() > 2) {
                neatlineLabel_->SetLabel(guikit::translatedText("SET"));
            }
        }
        modified_ = true;
    }
    if (plugin::Js3DMouseClickSubject* subject = frontDialogClickSubject())
        subject->detach(neatlineWindow_);
    endNeatlineWindow();
    Refresh();
}

void GeoRegistrationDialog::endNeatlineWindow() {
    NeatlineDialog* window = std::exchange(neatlineWindow_, nullptr);
    void* handle = window->GetHandle();
    libacro::unregisterModelessQuietly(handle);
    // Called from the window's own OK and Cancel: both go when wx is idle
    // (the parent's going takes the window with it).
    window->Close(true);
    window->Destroy();
    if (wxWindow* parent = std::exchange(neatlineParent_, nullptr))
        parent->Destroy();
}

void GeoRegistrationDialog::setPageBoundsNeatline() {
    neatline_.clear();
    host::PDPage page = libacro::activePDPage();
    if (!page)
        return;
    const host::FixedRect box = host::pdPageCropBox(page);
    const double left = host::fixedToDouble(box.left);
    const double bottom = host::fixedToDouble(box.bottom);
    const double right = host::fixedToDouble(box.right);
    const double top = host::fixedToDouble(box.top);
    neatline_.add(left, bottom);
    neatline_.add(left, top);
    neatline_.add(right, top);
    neatline_.add(right, bottom);
}

// --- Modify mode -------------------------------------------------------------

void GeoRegistrationDialog::setFromMapframe(geokit::Mapframe& mapframe) {
    existing_ = &mapframe;
    if (mapframe.is3D()) {
        fill3DFromMapframe(mapframe);
    } else {
        threeDBox_->SetValue(false);
        threeDBox_->Disable();
        worldPoints_ = mapframe.worldPoints();
        pagePoints_ = mapframe.pagePoints();
    }
    mapSystemText_ = guikit::wxFromString(mapframe.coordSys().toWkt(false));
    neatline_ = mapframe.neatline();
    if (mapframe.displayCoordSys())
        fillDisplaySystemFromMapframe(mapframe);
    if (!mapframe.worldUnit().name().isEmpty())
        userUnits_ = guikit::wxFromString(mapframe.worldUnit().name());

    descriptionBox_->ChangeValue(guikit::wxFromString(mapframe.name()));
    sameAsMapBox_->Enable();
    neatlineLabel_->SetLabel(guikit::translatedText("SET"));
    registrationPointsLabel_->SetLabel(guikit::translatedText("SET"));
    registrationPointsButton_->Enable();
    mapSystemLabel_->SetLabel(guikit::wxFromString(geokit::CoordSys::displayName(dialogText(mapSystemText_))));

    if (ogcOnly_ && (dynamic_cast<acrokit::IsoMapframe*>(&mapframe) ||
                     systemCompatibility(mapSystemText_) == geokit::Mapframe::HyxWithShift))
        ogcOnly_ = false;
    systemKind_ = systemKindOf(mapSystemText_);
    if (systemKind_ == "LOCAL")
        userCoordinatesButton_->Disable();
    compatibilityLabel_->Hide();
    compatibilityChoice_->Hide();
    updateOkButton();
    Layout();
}

void GeoRegistrationDialog::fill3DFromMapframe(geokit::Mapframe& mapframe) {
    is3D_ = true;
    threeDBox_->SetValue(true);
    threeDBox_->Disable();
    neatlineButton_->SetLabel(guikit::translatedText("Model"));
    neatlineButton_->Disable();
    neatlineLabel_->SetLabel(guikit::translatedText("MODEL SELECTED"));
    neatlineLabel_->Hide();
    compatibilityChoice_->SetSelection(kCompatibleOgcPreferred);
    updateOgcOnly();
    compatibilityChoice_->Disable();
    neatline_.clear();
    modelId_ = mapframe.uuid();

    if (!mapframe.worldPoints().isEmpty()) {
        worldPoints_ = mapframe.worldPoints();
        pagePoints_ = mapframe.pagePoints();
    } else {
        yanal::Point origin(0, 0, 0);
        mapframe.pageToMapframeInPlace(origin);
        worldPoints_.clear();
        worldPoints_.add(origin);
        pagePoints_.clear();
        pagePoints_.add(yanal::Point(0, 0, 0));
    }

    // Scales and axes from the page-to-world matrix: a zero on the diagonal
    // means that model axis feeds the other world axis.
    const yanal::Transform& m = mapframe.pageToWorldTransform();
    scaleX_ = m.a;
    scaleY_ = m.d != 0 ? m.d : m.h;
    scaleZ_ = m.k != 0 ? m.k : m.j;
    axisY_ = m.d != 0 ? guikit::translatedText("y") : guikit::translatedText("z");
    if (axisY_ == guikit::translatedText("z") && scaleZ_ < 0) {
        axisY_ = "-" + guikit::translatedText("z");
        scaleZ_ = -scaleZ_;
    }
    axisZ_ = m.k != 0 ? guikit::translatedText("z") : guikit::translatedText("y");
    if (axisZ_ == guikit::translatedText("y") && scaleY_ < 0) {
        axisZ_ = "-" + guikit::translatedText("y");
        scaleY_ = -scaleY_;
    }
}

void GeoRegistrationDialog::fillDisplaySystemFromMapframe(const geokit::Mapframe& mapframe) {
    wxString label;
    if (!mapframe.gridName().isEmpty())
        label = guikit::wxFromString(mapframe.gridName()) + " / ";
    userSystemText_ = guikit::wxFromString(mapframe.displayCoordSysText());
    // A text that only names a catalogue system carries that system's WKT
    // too.
    if (userSystemText_.Contains("EPSG:") || userSystemText_.Contains("ESRI::"))
        userSystemText_ += guikit::wxFromString(mapframe.displayCoordSys()->toWkt(false));
    label += guikit::wxFromString(mapframe.displayCoordSys()->name());
    userSystemLabel_->SetLabel(label);
}

// --- Ending ------------------------------------------------------------------

void GeoRegistrationDialog::endWith(int result) {
    Unbind(wxEVT_BUTTON, &GeoRegistrationDialog::OnOkButtonClick, this, wxID_OK);
    Unbind(wxEVT_BUTTON, &GeoRegistrationDialog::OnCancelButtonClick, this, wxID_CANCEL);
    result_ = result;
    if (selector_)
        viewtools::closeMapframeSelectorWindow(*selector_);
}

void GeoRegistrationDialog::OnCancelButtonClick(wxCommandEvent&) { endWith(kResultCancel); }

void GeoRegistrationDialog::OnHelpButtonClick(wxCommandEvent&) {
    plugin::showHelpTopic(plugin::kToolbarHelpBook, true, kDialogHelpTopic);
}

// --- viewtools::IGeoRegistrationWindow ----------------------------------------

int GeoRegistrationDialog::resultCode() const {
    switch (result_) {
    case kResultOk:
        return wxID_OK;
    case kResultCancel:
        return wxID_CANCEL;
    default:
        return result_;
    }
}

wxWindow* GeoRegistrationDialog::registrationPointsWindow() const { return pointsWindow_.get(); }

void GeoRegistrationDialog::clearRegistrationPointsWindow() { pointsWindow_ = nullptr; }

void* GeoRegistrationDialog::nativeWindow() const { return GetHandle(); }

void GeoRegistrationDialog::detachFromParent() {
    Reparent(nullptr);
}

void GeoRegistrationDialog::closeWindow() {
    // The registration points window is this window's, though made under
    // its parent: it goes too.
    if (pointsWindow_)
        pointsWindow_->Destroy();
    pointsWindow_ = nullptr;
    Hide();
    Destroy();
}

void installGeoRegistrationWindowFactory() {
    viewtools::setGeoRegistrationWindowFactory(
        [](wxWindow* parent) -> viewtools::IGeoRegistrationWindow* { return new GeoRegistrationDialog(parent); });
}

} // namespace vantorel::georeg
