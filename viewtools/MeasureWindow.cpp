#include "viewtools/MeasureWindow.h"

#include "geokit/CoordText.h"
#include "geokit/GeoDoc.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/ChoiceTable.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/PluginNotifications.h"
#include "viewtools/MeasureGeometry.h"
#include "viewtools/MeasureMarkup.h"
#include "viewtools/MeasureMode.h"

#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace vantorel::viewtools {

namespace {

using plugin::UserPreferences;

constexpr std::size_t kMeasureFieldCount = static_cast<std::size_t>(MeasureField::PreviousElevationChange) + 1;
// The fields of "Previous Totals" come last and share wxID_ANY.
constexpr std::size_t kFirstPreviousTotal = static_cast<std::size_t>(MeasureField::PreviousTotal);

template <std::size_t N>
std::array<wxWindowID, N> newMeasureIds() {
    std::array<wxWindowID, N> ids{};
    for (wxWindowID& id : ids)
        id = wxNewId();
    return ids;
}

// Every label and field of the first three boxes has its own identifier,
// taken when the library loads.
const std::array<wxWindowID, kFirstPreviousTotal> kMeasureLabelIds = newMeasureIds<kFirstPreviousTotal>();
const std::array<wxWindowID, kFirstPreviousTotal> kMeasureFieldIds = newMeasureIds<kFirstPreviousTotal>();
const wxWindowID kConvertLinkId = wxNewId();

constexpr int kMeasureLabelWrap = 480;
constexpr int kMeasureBorder = 1;
// The boxes keep this much room from the window's edges and each other,
// and their rows from the boxes' frames: the values never touch an edge.
constexpr int kMeasureMargin = guikit::kDialogItemBorder;
const wxSize kTotalLabelSize(83, 21);
// A field too narrow for its text grows by the excess and this much more.
constexpr int kFieldGrowthMargin = 20;
// A remembered offset that does not fit on the screen gives way to this one.

// The window names of the fields (for tests and window listings).
const char* const kMeasureFieldNames[kMeasureFieldCount] = {
    "measureTotal",           "measurePerimeter",          "measureElevationChange",
    "measureCurrentLength",   "measureCurrentAzimuth",     "measureCurrentMagneticBearing",
    "measureCurrentRise",     "measureCurrentRun",         "measureCurrentElevationAngle",
    "measurePreviousLength",  "measurePreviousAzimuth",    "measurePreviousMagneticBearing",
    "measurePreviousRise",    "measurePreviousRun",        "measurePreviousElevationAngle",
    "measurePreviousTotal",   "measurePreviousPerimeter",  "measurePreviousElevationChange",
};

using guikit::translatedText;

// The value with 2 decimals, a decimal point and no thousands separators.
wxString twoDecimals(double value) { return wxString::FromUTF8(geokit::formatNumber(2, false, value).c_str()); }

std::size_t measureFieldIndex(MeasureField which) { return static_cast<std::size_t>(which); }

toolkit::String measureDialogKey() { return toolkit::String(plotwise::notification::kMeasureDialogKey); }

// The rows nothing fills: rise, run, angle of elevation, change in elevation.
bool measureRowAlwaysHidden(MeasureField which) {
    switch (which) {
    case MeasureField::ElevationChange:
    case MeasureField::CurrentRise:
    case MeasureField::CurrentRun:
    case MeasureField::CurrentElevationAngle:
    case MeasureField::PreviousRise:
    case MeasureField::PreviousRun:
    case MeasureField::PreviousElevationAngle:
    case MeasureField::PreviousElevationChange:
        return true;
    default:
        return false;
    }
}

bool isMeasurePerimeterRow(MeasureField which) {
    return which == MeasureField::Perimeter || which == MeasureField::PreviousPerimeter;
}

bool isMeasureTotalRow(MeasureField which) {
    return which == MeasureField::Total || which == MeasureField::PreviousTotal;
}

bool isMeasureLengthRow(MeasureField which) {
    return isMeasurePerimeterRow(which) || which == MeasureField::CurrentLength ||
           which == MeasureField::PreviousLength;
}

bool isMeasureDirectionRow(MeasureField which) {
    return which == MeasureField::CurrentAzimuth || which == MeasureField::CurrentMagneticBearing ||
           which == MeasureField::PreviousAzimuth || which == MeasureField::PreviousMagneticBearing;
}

// The host calls drawing procedures with the update rectangle, which the
// measure drawing does not need.
void measureDrawProc(host::AVPageView view, const host::AVDevRect&, void* data) { drawMeasureOnPageView(view, data); }

// The view showing the geo document; null when it is not cached or shown.
host::AVDoc measureViewOf(geokit::GeoDoc* document) {
    auto* pdfDocument = dynamic_cast<acrokit::PdflGeoDoc*>(document);
    return pdfDocument ? libacro::findAVDocForGeoDoc(pdfDocument, libacro::AVDocManager::instance()) : host::AVDoc();
}

} // namespace

geoMeasureDlg::geoMeasureDlg(wxWindow* parent, geokit::GeoDoc* document, bool area)
    : wxFrame(parent, wxID_ANY, translatedText(area ? "Measure Area" : "Measure Length"),
              wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
                  wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR,
              "geoMeasureDlg"),
      area_(area), adoptedParent_(parent) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The units the mode will show; the fields start at zero in them.
    setUnitLabels(wxString::FromUTF8(measureLengthUnit().abbreviation().c_str()),
                  wxString::FromUTF8(UserPreferences::instance().getAreaUnit().abbreviation().c_str()));
    buildControls();
    GetSizer()->SetSizeHints(this);
    Bind(wxEVT_CLOSE_WINDOW, &geoMeasureDlg::OnClose, this);
    if (document)
        document->properties().put(measureDialogKey(), static_cast<void*>(this));
    MeasureState& state = measureState();
    if (state.measureAVDoc) {
        // The previous measurement's drawing goes.
        state.count = 0;
        if (host::avDocIsOpen(state.measureAVDoc))
            libacro::redrawPageView(host::avDocGetPageView(state.measureAVDoc));
    }
    host::avAppRegisterForPageViewDrawing(&measureDrawProc, nullptr);
    placeWindow(document);
}

geoMeasureDlg::~geoMeasureDlg() {
    host::avAppUnregisterForPageViewDrawing(&measureDrawProc, nullptr);
    if (void* handle = GetHandle()) {
        try {
            host::avWinUnregisterModeless(handle);
        } catch (...) {
            // The host started afresh meanwhile and knows the window no more.
        }
    }
    // Each start of the measure mode makes a new container in the host
    // window; it goes (when wx is idle, after this window has left it)
    // unless it is being deleted itself and takes this window with it.
    if (adoptedParent_ && !adoptedParent_->IsBeingDeleted())
        adoptedParent_->Destroy();
}

void geoMeasureDlg::buildControls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Each box keeps off the window's sides and the box above it (the
    // window's top edge for the first, and its bottom edge for the last).
    const int boxFlags = wxLEFT | wxRIGHT | wxTOP | wxEXPAND;
    // The rows inside a box keep off its frame's sides and bottom.
    const int rowsFlags = wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM;

    auto* totalsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Totals"));
    auto* totalsColumn = new wxBoxSizer(wxVERTICAL);
    totalsColumn->Add(buildRows(totalsBox->GetStaticBox(), MeasureField::Total, 3), 1, wxEXPAND, 0);
    if (!libacro::activeDocInBrowser()) {
        convertLink_ = new wxHyperlinkCtrl(totalsBox->GetStaticBox(), kConvertLinkId,
                                           translatedText("Convert to Pinlore"), wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxHL_DEFAULT_STYLE, "measureConvertLink");
        convertLink_->Disable();
        convertLink_->Bind(wxEVT_HYPERLINK, &geoMeasureDlg::OnConvertToMarkup, this);
        totalsColumn->Add(convertLink_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kMeasureBorder);
    }
    totalsBox->Add(totalsColumn, 1, rowsFlags, kMeasureMargin);
    column->Add(totalsBox, 0, boxFlags, kMeasureMargin);

    auto* currentBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Current Segment"));
    currentBox->Add(buildRows(currentBox->GetStaticBox(), MeasureField::CurrentLength, 6), 1, rowsFlags,
                    kMeasureMargin);
    column->Add(currentBox, 0, boxFlags, kMeasureMargin);

    auto* previousBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Previous Segment"));
    previousBox->Add(buildRows(previousBox->GetStaticBox(), MeasureField::PreviousLength, 6), 1, rowsFlags,
                     kMeasureMargin);
    column->Add(previousBox, 0, boxFlags, kMeasureMargin);

    auto* previousTotalsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Previous Totals"));
    previousTotalsBox->Add(buildRows(previousTotalsBox->GetStaticBox(), MeasureField::PreviousTotal, 3), 1,
                           rowsFlags, kMeasureMargin);
    column->Add(previousTotalsBox, 0, boxFlags | wxBOTTOM, kMeasureMargin);
    SetSizer(column);
}

// The label texts of a box's rows, by the row's place in the box.
wxString geoMeasureDlg::rowLabel(MeasureField which) const {
    static const char* const kSegmentLabels[6] = {"Length", "Azimuth",  "Magnetic Bearing",
                                                  "Rise",   "Run",      "Angle of Elevation"};
    switch (which) {
    case MeasureField::Total:
    case MeasureField::PreviousTotal:
        return translatedText(area_ ? "Area" : "Length");
    case MeasureField::Perimeter:
    case MeasureField::PreviousPerimeter:
        return translatedText("Perimeter");
    case MeasureField::ElevationChange:
    case MeasureField::PreviousElevationChange:
        return translatedText("Change in Elevation");
    default:
        break;
    }
    const std::size_t first = which < MeasureField::PreviousLength ? measureFieldIndex(MeasureField::CurrentLength)
                                                                   : measureFieldIndex(MeasureField::PreviousLength);
    return translatedText(kSegmentLabels[measureFieldIndex(which) - first]);
}

wxFlexGridSizer* geoMeasureDlg::buildRows(wxWindow* box, MeasureField first, int rows) {
    auto* grid = new wxFlexGridSizer(rows, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    // wx lets a grid cell expand in one direction only when it is aligned in
    // the other: the cells fill their width, centred vertically, and the
    // label and field texts are right-aligned by their styles.
    const int cellFlags = wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL;
    for (int row = 0; row < rows; ++row) {
        const auto which = static_cast<MeasureField>(measureFieldIndex(first) + static_cast<std::size_t>(row));
        const std::size_t index = measureFieldIndex(which);
        const bool ownIds = index < kFirstPreviousTotal;
        const bool totalRow = which == MeasureField::Total || which == MeasureField::PreviousTotal;
        auto* label = new guikit::zvqStaticText(kMeasureLabelWrap, box, ownIds ? kMeasureLabelIds[index] : wxID_ANY,
                                                rowLabel(which), wxDefaultPosition,
                                                totalRow ? kTotalLabelSize : wxDefaultSize, wxALIGN_RIGHT,
                                                wxString(kMeasureFieldNames[index]) + "Label");
        auto* field = new wxTextCtrl(box, ownIds ? kMeasureFieldIds[index] : wxID_ANY, initialText(which),
                                     wxDefaultPosition,
                                     wxDefaultSize, wxTE_READONLY | wxTE_RIGHT | wxBORDER_NONE, wxDefaultValidator,
                                     kMeasureFieldNames[index]);
        field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        fields_[index] = field;
        grid->Add(label, 1, cellFlags, kMeasureBorder);
        grid->Add(field, 1, cellFlags, kMeasureBorder);
        if (measureRowAlwaysHidden(which) || (!area_ && isMeasurePerimeterRow(which))) {
            label->Hide();
            field->Hide();
        }
    }
    return grid;
}

// Zero as the mode shows values: totals and lengths with two decimals and
// their unit, directions in the preferences' format (as "Previous Totals"
// shows until a measurement moves there).
wxString geoMeasureDlg::initialText(MeasureField which) const {
    if (isMeasureTotalRow(which))
        return twoDecimals(0) + " " + (area_ ? areaLabel_ : lengthLabel_);
    if (isMeasureLengthRow(which))
        return twoDecimals(0) + " " + lengthLabel_;
    if (isMeasureDirectionRow(which))
        return plugin::formatAzimuth(UserPreferences::instance(), 0);
    return "0";
}

void geoMeasureDlg::placeWindow(geokit::GeoDoc* document) {
    const host::AVDoc view = measureViewOf(document);
    if (!view)
        return;
    const UserPreferences& preferences = UserPreferences::instance();
    libacro::placeFloatingWindow(this, view,
                                 libacro::rememberedOffset(preferences.mtDisplayLeft, preferences.mtDisplayTop));
}

wxTextCtrl* geoMeasureDlg::field(MeasureField which) const { return fields_[measureFieldIndex(which)]; }

void geoMeasureDlg::setUnitLabels(const wxString& lengthLabel, const wxString& areaLabel) {
    lengthLabel_ = lengthLabel;
    areaLabel_ = areaLabel;
}

void geoMeasureDlg::resetDisplay() {
    bool totalsShown = false;
    for (MeasureField which : {MeasureField::Total, MeasureField::Perimeter, MeasureField::ElevationChange})
        totalsShown = totalsShown || !field(which)->GetValue().empty();
    if (totalsShown)
        copyTotalsToPrevious();
    for (MeasureField which : {MeasureField::Total, MeasureField::Perimeter, MeasureField::ElevationChange})
        field(which)->ChangeValue(wxEmptyString);
    clearPreviousSegment();
    clearCurrentSegment();
    if (convertLink_)
        convertLink_->Disable();
}

void geoMeasureDlg::copyTotalsToPrevious() {
    setFieldTextGrowing(field(MeasureField::PreviousTotal), field(MeasureField::Total)->GetValue());
    setFieldTextGrowing(field(MeasureField::PreviousPerimeter), field(MeasureField::Perimeter)->GetValue());
    setFieldTextGrowing(field(MeasureField::PreviousElevationChange), field(MeasureField::ElevationChange)->GetValue());
    Fit();
}

void geoMeasureDlg::clearFields(MeasureField first) {
    for (std::size_t index = measureFieldIndex(first); index < measureFieldIndex(first) + 6; ++index)
        fields_[index]->ChangeValue(wxEmptyString);
}

void geoMeasureDlg::clearCurrentSegment() { clearFields(MeasureField::CurrentLength); }

void geoMeasureDlg::clearPreviousSegment() { clearFields(MeasureField::PreviousLength); }

void geoMeasureDlg::clearMagneticBearings() {
    field(MeasureField::PreviousMagneticBearing)->ChangeValue(wxEmptyString);
    field(MeasureField::CurrentMagneticBearing)->ChangeValue(wxEmptyString);
}

void geoMeasureDlg::showAzimuth(MeasureField which, double degrees) {
    field(which)->ChangeValue(plugin::formatAzimuth(UserPreferences::instance(), degrees));
}

void geoMeasureDlg::setCurrentAzimuth(double degrees) { showAzimuth(MeasureField::CurrentAzimuth, degrees); }

void geoMeasureDlg::setCurrentMagneticBearing(double degrees) {
    showAzimuth(MeasureField::CurrentMagneticBearing, degrees);
}

void geoMeasureDlg::setPreviousAzimuth(double degrees) { showAzimuth(MeasureField::PreviousAzimuth, degrees); }

void geoMeasureDlg::setPreviousMagneticBearing(double degrees) {
    showAzimuth(MeasureField::PreviousMagneticBearing, degrees);
}

void geoMeasureDlg::setCurrentLength(double value) {
    wxTextCtrl* length = field(MeasureField::CurrentLength);
    if (!setLengthText(value, length, lengthLabel_))
        length->ChangeValue(translatedText("Unknown"));
}

bool geoMeasureDlg::setPreviousLength(double value) {
    return setLengthText(value, field(MeasureField::PreviousLength), lengthLabel_);
}

bool geoMeasureDlg::setPerimeter(double value) {
    return setLengthText(value, field(MeasureField::Perimeter), lengthLabel_);
}

// A total that could not be computed shows "Unknown": the total of an
// earlier state of the measurement must not stand for the current one.
void geoMeasureDlg::setTotal(double value) {
    wxString text = translatedText("Unknown");
    if (std::isfinite(value) && value >= 0)
        text = twoDecimals(value) + " " + (area_ ? areaLabel_ : lengthLabel_);
    setFieldTextGrowing(field(MeasureField::Total), text);
    Fit();
}

void geoMeasureDlg::enableConvertLink() {
    if (convertLink_)
        convertLink_->Enable();
}

void geoMeasureDlg::disableConvertLink() {
    if (convertLink_)
        convertLink_->Disable();
}

void geoMeasureDlg::OnClose(wxCloseEvent&) {
    MeasureState& state = measureState();
    if (!state.measureAVDoc) {
        guikit::messageBox(translatedText("Lost doc!"));
        stopGeoMeasure();
        // Without a document nothing can be closed: the window stays.
        state.count = 0;
        return;
    }
    const host::AVDoc measured = state.measureAVDoc;
    geokit::GeoDoc* document = libacro::AVDocManager::instance().geoDocForAVDoc(measured);
    stopGeoMeasure();
    closeGeoMeasureDialog(this, document);
    state.count = 0;
    if (host::avDocIsOpen(measured))
        libacro::redrawPageView(host::avDocGetPageView(measured));
    state.measureAVDoc = host::AVDoc();
    state.measuredPage = -1;
}

void geoMeasureDlg::OnConvertToMarkup(wxHyperlinkEvent&) {
    if (!libacro::hasActiveGeoDoc(libacro::AVDocManager::instance()))
        return;
    const wxString reason = checkMeasureMarkupTarget();
    if (!reason.empty()) {
        guikit::messageBox(reason);
        return;
    }
    if (convertLink_)
        convertLink_->Disable();
    convertMeasuredVertices(area_);
}

bool setLengthText(double value, wxTextCtrl* field, const wxString& unitLabel) {
    if (!field || !std::isfinite(value) || value <= 0)
        return false;
    field->ChangeValue(twoDecimals(value) + " " + unitLabel);
    return true;
}

void setFieldTextGrowing(wxTextCtrl* field, const wxString& text) {
    if (!field)
        return;
    const int textWidth = field->GetTextExtent(text).x;
    const wxRect place = field->GetRect();
    if (textWidth > place.width) {
        const int width = textWidth + kFieldGrowthMargin;
        const int growth = width - place.width;
        field->SetSize(place.x - growth, place.y, width, place.height);
        // The sizer keeps the width when the window is fitted.
        field->SetMinSize(wxSize(width, field->GetMinSize().y));
    }
    field->ChangeValue(text);
}

void closeGeoMeasureDialog(geoMeasureDlg* window, geokit::GeoDoc* document) {
    host::AVDoc view = measureViewOf(document);
    if (!view)
        view = measureState().measureAVDoc;
    if (!view)
        return;
    host::AVDevRect frame{};
    if (window && libacro::hostFrameOfView(view, frame) && window->IsShownOnScreen()) {
        const wxPoint place = window->GetPosition();
        if (libacro::fitsOnScreen(place.x, place.y)) {
            UserPreferences& preferences = UserPreferences::instance();
            preferences.mtDisplayLeft = place.x - frame.left;
            preferences.mtDisplayTop = place.y - frame.top;
        }
    }
    void* removed = nullptr;
    if (document && document->properties().remove(measureDialogKey(), &removed) && removed)
        static_cast<geoMeasureDlg*>(removed)->Destroy();
}

} // namespace vantorel::viewtools
