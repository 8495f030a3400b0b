/*
 * Runs the small window that gathers one point: two coordinate boxes, a choice of longitude and
 * latitude or easting and northing, and a page position held in picked_, which is handed to the
 * point-select tool at each start. A pick or a preset ends in pointPicked, which enables OK and
 * sets edited_, the flag that makes OK read the boxes instead of the stored texts. OK and Cancel
 * both erase the marker, stop the tool, set result_ and then call the same owner method, so the
 * owner tells them apart by result().
 */
#include "georeg/SelectPointDialog.h"

#include "geokit/CoordText.h"
#include "georeg/PointMarker.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/FullWidth.h"
#include "guikit/WxText.h"
#include "host/Error.h"
#include "libacro/HostLookups.h"
#include "platform/dialogs/Dialogs.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace vantorel::georeg {

namespace {

constexpr double kLongitudeLimit = 360;
constexpr double kLatitudeLimit = 90;
using guikit::kDialogItemBorder;
constexpr const char* kUnableToProcess = "The application was unable to process the registration points.";

wxString zeroBoxText() { return wxString::Format("%.6f", 0.0); }

// The user's decimal separator as a character of wx text.
wxString userDecimalSeparator() { return wxString(wxUniChar(geokit::decimalSeparator())); }

// The limit with one decimal and the user's decimal separator ("360.0",
// "-90,0").
wxString limitText(double limit) {
    wxString text = wxString::FromUTF8(geokit::formatNumber(1, false, limit).c_str());
    text.Replace(".", userDecimalSeparator());
    return text;
}

// A typed value beyond ±limit is replaced by the limit (without a change
// event) and the insertion point goes to the end. A text that is no number
// reads as 0 and stays.
void clampBox(wxTextCtrl* box, double limit) {
    double value = 0;
    if (!geokit::parseNumber(guikit::foldFullWidth(box->GetValue()).utf8_str().data(), value))
        value = 0;
    // The limit itself passes: with a limit of 360, "360" stays, 361 becomes the upper limit and
    // -400 the lower one.
    if (value <= limit && value >= -limit)
        return;
    // SetValue would raise wxEVT_TEXT here and re-enter the handler that called this function.
    box->ChangeValue(limitText(value > limit ? limit : -limit));
    box->SetInsertionPointEnd();
}

// A box's text as the coordinate reader takes it: full-width characters
// folded to ASCII and the user's decimal separator read as a point, so that
// a value the window itself wrote with the user's separator is accepted.
wxString acceptedText(const wxTextCtrl* box) {
    // Folding comes before the replacement so that a separator typed in full width is matched too.
    // With a comma as separator, "12,5" comes out as "12.5".
    wxString text = guikit::foldFullWidth(box->GetValue());
    const wxString separator = userDecimalSeparator();
    if (separator != ".")
        text.Replace(separator, ".");
    return text;
}

void showUnableToProcess(wxWindow* parent) {
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedText("Error").utf8_string();
    request.text = guikit::translatedText(kUnableToProcess).utf8_string();
    request.icon = platform::BoxIcon::Error;
    request.parent = parent;
    platform::showMessageBox(request);
}

// The marker leaves the front document's page view; a closed or missing
// view leaves nothing to erase.
void eraseMarkerFromActiveView() {
    // A host error ends here so that onOk and onCancel still go on to set the result and tell the
    // owner.
    try {
        if (const host::AVPageView view = libacro::activePageView())
            eraseSelectedPointMarker(view);
    } catch (const host::Error&) {
    }
}

} // namespace

SelectPointDialog::SelectPointDialog(wxWindow* parent, const wxString& systemKind, bool geographicMode)
    : wxFrame(parent, wxID_ANY, guikit::translatedText("Select a point"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR),
      systemKind_(systemKind), geographicMode_(geographicMode) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // applyInitialMode writes to the labels and radio buttons, so the controls have to exist
    // first.
    addControls();
    applyInitialMode();
    Bind(wxEVT_INIT_DIALOG, &SelectPointDialog::onInitDialog, this);
    Bind(wxEVT_CLOSE_WINDOW, &SelectPointDialog::onClose, this);
}

// Also runs for a window destroyed without OK or Cancel, when the tool may still be on. After
// either of them stopPointSelectTool is simply called once more.
SelectPointDialog::~SelectPointDialog() {
    // The tool must not reach this window once it is gone.
    forgetPickingWindow(this);
    stopPointSelectTool();
}

void SelectPointDialog::addControls() {
    auto* grid = new wxFlexGridSizer(1);

    auto* pointBox = new wxStaticBoxSizer(wxVERTICAL, this, guikit::translatedText("Selected Point"));
    wxStaticBox* frame = pointBox->GetStaticBox();
    auto* boxes = new wxFlexGridSizer(2);
    // Both labels stay empty until applyInitialMode chooses their texts.
    xLabel_ = new wxStaticText(frame, wxID_ANY, wxString());
    xBox_ = new wxTextCtrl(frame, wxID_ANY, zeroBoxText(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "ID_EastingsTextCtrl");
    yLabel_ = new wxStaticText(frame, wxID_ANY, wxString());
    yBox_ = new wxTextCtrl(frame, wxID_ANY, zeroBoxText(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "ID_NorthingsTextCtrl");
    boxes->Add(xLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    boxes->Add(xBox_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    boxes->Add(yLabel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    boxes->Add(yBox_, 1, wxALL | wxEXPAND, kDialogItemBorder);
    pointBox->Add(boxes, 1, wxEXPAND);
    grid->Add(pointBox, 1, wxALL | wxEXPAND, kDialogItemBorder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    lonLatRadio_ = new wxRadioButton(this, wxID_ANY, guikit::translatedText("Longitude / Latitude"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "ID_LonLatRadioButton");
    eastNorthRadio_ = new wxRadioButton(this, wxID_ANY, guikit::translatedText("Easting / Northing"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON1");
    selectPointButton_ = new wxButton(this, wxID_ANY, guikit::translatedText("Select Point"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "ID_SelectPointButton");
    row->Add(lonLatRadio_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    row->Add(eastNorthRadio_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    row->Add(selectPointButton_, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    grid->Add(row, 1, wxALL | wxEXPAND, kDialogItemBorder);

    auto* buttons = new wxStdDialogButtonSizer();
    okButton_ = new wxButton(this, kSelectPointOk, guikit::translatedText("OK"));
    cancelButton_ = new wxButton(this, kSelectPointCancel, guikit::translatedText("Cancel"));
    // Typing does not enable OK; pointPicked does, after a pick or a preset.
    okButton_->Disable();
    buttons->AddButton(okButton_);
    buttons->AddButton(cancelButton_);
    buttons->Realize();
    guikit::useDefaultButton(*this, okButton_);
    grid->Add(buttons, 1, wxALL | wxEXPAND, kDialogItemBorder);

    SetSizer(grid);
    grid->SetSizeHints(this);

    // Bound last, so that nothing done while the controls are being built reaches the handlers.
    xBox_->Bind(wxEVT_TEXT, &SelectPointDialog::onXText, this);
    yBox_->Bind(wxEVT_TEXT, &SelectPointDialog::onYText, this);
    lonLatRadio_->Bind(wxEVT_RADIOBUTTON, &SelectPointDialog::onLonLat, this);
    eastNorthRadio_->Bind(wxEVT_RADIOBUTTON, &SelectPointDialog::onEastNorth, this);
    selectPointButton_->Bind(wxEVT_BUTTON, &SelectPointDialog::onSelectPoint, this);
    okButton_->Bind(wxEVT_BUTTON, &SelectPointDialog::onOk, this);
    cancelButton_->Bind(wxEVT_BUTTON, &SelectPointDialog::onCancel, this);
}

// The comparison is exact and case-sensitive. A kind that matches none of the three constants gets
// the easting and northing labels, or Lon and Lat if the mode asks for them, and no clamping.
bool SelectPointDialog::isKind(const char* kind) const { return systemKind_ == kind; }

// The first rule that applies: a local registration is typed as x and y;
// longitude and latitude when asked for or geographic; else easting and
// northing.
void SelectPointDialog::applyInitialMode() {
    if (isKind(kLocal)) {
        setLabels("X:", "Y:");
        lonLatRadio_->Disable();
        // SetValue raises no wxEVT_RADIOBUTTON, so onEastNorth does not run and the mode has to be
        // cleared by hand below.
        eastNorthRadio_->SetValue(true);
        geographicMode_ = false;
    } else if (geographicMode_ || isKind(kGeographic)) {
        setLabels(guikit::translatedText("Lon:"), guikit::translatedText("Lat:"));
        lonLatRadio_->SetValue(true);
        if (isKind(kGeographic))
            eastNorthRadio_->Disable();
    } else {
        setLabels(guikit::translatedText("E:"), guikit::translatedText("N:"));
        eastNorthRadio_->SetValue(true);
        lonLatRadio_->SetValue(false);
    }
}

void SelectPointDialog::setLabels(const wxString& x, const wxString& y) {
    xLabel_->SetLabel(x);
    yLabel_->SetLabel(y);
    // The new texts can differ in width from the old ones, so the sizers have to place the boxes
    // again.
    Layout();
}

// picked_ is filled before the tool is started with it; its third value is left as it was.
// ChangeValue bypasses onXText and onYText, so preset texts appear unclamped even in a geographic
// registration.
void SelectPointDialog::setPoint(double pageX, double pageY, const wxString& xText, const wxString& yText) {
    picked_[0] = pageX;
    picked_[1] = pageY;
    xText_ = xText;
    yText_ = yText;
    startPointSelectTool(picked_, this);
    xBox_->ChangeValue(xText);
    yBox_->ChangeValue(yText);
    pointPicked();
}

void SelectPointDialog::pointPicked() {
    // From here on onOk takes its texts from the boxes.
    edited_ = true;
    xBox_->SetFocus();
    xBox_->SetInsertionPointEnd();
    // Has to follow SetInsertionPointEnd, which would drop the selection. With all the text
    // selected, the next key typed replaces the old value.
    xBox_->SelectAll();
    okButton_->Enable();
}

void SelectPointDialog::enableSelectPoint(bool enable) { selectPointButton_->Enable(enable); }

// Clamping depends on the registration kind, not on the radio buttons: longitudes typed in a
// projected registration are not limited here. In a geographic one, typing 3, 6, 1 leaves "36"
// alone and replaces "361" at the third key.
void SelectPointDialog::onXText(wxCommandEvent&) {
    if (isKind(kGeographic))
        clampBox(xBox_, kLongitudeLimit);
}

void SelectPointDialog::onYText(wxCommandEvent&) {
    if (isKind(kGeographic))
        clampBox(yBox_, kLatitudeLimit);
}

// Only the labels and the mode change; numbers already in the boxes are not converted.
void SelectPointDialog::onLonLat(wxCommandEvent&) {
    setLabels(guikit::translatedText("Lon:"), guikit::translatedText("Lat:"));
    geographicMode_ = true;
}

// A geographic registration has no branch because applyInitialMode disables this button for it.
void SelectPointDialog::onEastNorth(wxCommandEvent&) {
    if (isKind(kProjected))
        setLabels(guikit::translatedText("E:"), guikit::translatedText("N:"));
    else if (isKind(kLocal))
        setLabels("X:", "Y:");
    geographicMode_ = false;
}

void SelectPointDialog::onSelectPoint(wxCommandEvent&) {
    eraseMarkerFromActiveView();
    // Until pointPicked sets the flag again, onOk uses the stored texts and not what the boxes
    // show.
    edited_ = false;
    startPointSelectTool(picked_, this);
}

// picked_ is still all zeros here unless setPoint ran first.
void SelectPointDialog::onInitDialog(wxInitDialogEvent&) { startPointSelectTool(picked_, this); }

void SelectPointDialog::onOk(wxCommandEvent&) {
    if (edited_) {
        xText_ = acceptedText(xBox_);
        yText_ = acceptedText(yBox_);
    }
    double x = 0;
    double y = 0;
    // The parse serves only as a check: x and y are dropped, and the owner reads the texts. On
    // failure the tool, the marker and result_ are left alone and the owner is not called, so the
    // user can correct the boxes and press OK again.
    if (!geokit::parseAngle(xText_.utf8_str().data(), yText_.utf8_str().data(), x, y, true)) {
        showUnableToProcess(this);
        return;
    }
    stopPointSelectTool();
    eraseMarkerFromActiveView();
    edited_ = false;
    // Set before the call below, because the owner reads result() inside acceptSelectedPoint.
    result_ = kSelectPointOk;
    if (owner_)
        owner_->acceptSelectedPoint();
}

// The texts and the picked point are not reset, so the owner has to look at result() before using
// them.
void SelectPointDialog::onCancel(wxCommandEvent&) {
    eraseMarkerFromActiveView();
    stopPointSelectTool();
    result_ = kSelectPointCancel;
    edited_ = false;
    if (owner_)
        owner_->acceptSelectedPoint();
}

// The window has no close box, but the window manager may still ask it to
// close: that is a Cancel, and the owner, which holds the window, hides it.
// A close that cannot be refused destroys it.
void SelectPointDialog::onClose(wxCloseEvent& event) {
    // On this path the owner is not called; the destructor stops the tool.
    if (!event.CanVeto()) {
        Destroy();
        return;
    }
    event.Veto();
    // onCancel ignores its argument, so an empty event will do.
    wxCommandEvent cancel;
    onCancel(cancel);
}

} // namespace vantorel::georeg
