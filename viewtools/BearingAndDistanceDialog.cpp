/*
 * Shows the bearing and distance between two page points in a one-row frame. The constructor
 * builds the controls, and update then refills both values from scratch on each call, starting
 * from the placeholders. The two static computations take the page points into the map frame's
 * world themselves and touch no control, so they also work without a dialog. Distance is measured
 * directly in a projected or local system, while a geographic one goes through a temporary metric
 * projection built around the two points. The bearing is computed on geographic coordinates.
 */
#include "viewtools/BearingAndDistanceDialog.h"

#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "geokit/Mapframe.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "plugin/ChoiceTable.h"
#include "toolkit/String.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <cmath>

namespace vantorel::viewtools {

namespace {

using guikit::kDialogLabelWrapWidth;
constexpr int kBearingBorder = 2;
constexpr double kDegreesToRadians = M_PI / 180.0;

using guikit::translatedText;

// The screen's scale, read once for every display made afterwards.
wxSize scaledValueSize() {
    static const double scaleX = libacro::screenScaleX();
    static const double scaleY = libacro::screenScaleY();
    // The casts cut the fraction off: at a scale of 1.25 the 97 by 12 pixels become 121 by 15.
    return wxSize(static_cast<int>(BearingAndDistanceDialog::kValueWidth * scaleX),
                  static_cast<int>(BearingAndDistanceDialog::kValueHeight * scaleY));
}

// The height difference, when both points have a height.
double heightDifference(const yanal::Point& p, const yanal::Point& q) {
    // A missing height on either side gives 0, so a NaN cannot spread through the square root and
    // the result is the horizontal length.
    return std::isfinite(p.z) && std::isfinite(q.z) ? p.z - q.z : 0.0;
}

double spatialLength(double dx, double dy, double dz) { return std::sqrt(dy * dy + dx * dx + dz * dz); }

// An equirectangular system on the geographic system, centred on the
// midpoint and true to scale at its latitude, in metres.
toolkit::String midpointEquirectangular(const geokit::CoordSys& geographic, const yanal::Point& p, const yanal::Point& q) {
    // At latitude 60 a degree of longitude is half as long as a degree of latitude; the standard
    // parallel applies that shrinking. Taking it at the midpoint, for example 41 for points at 40
    // and 42, keeps the scale error small for both ends.
    const toolkit::String latitude = toolkit::String::fromDouble((p.y + q.y) * 0.5);
    const toolkit::String longitude = toolkit::String::fromDouble((p.x + q.x) * 0.5);
    // The geographic system's own text is embedded as the base, so both sides share one datum and
    // the conversion only projects. The unit of 1 metre makes the projected coordinates metres.
    return toolkit::String("PROJCS[\"test\",") + geographic.toWkt() + ",PROJECTION[\"Equirectangular\"]" +
           ",PARAMETER[\"latitude_of_origin\"," + latitude + "]" + ",PARAMETER[\"standard_parallel_1\"," + latitude +
           "]" + ",PARAMETER[\"central_meridian\"," + longitude + "]" + ",PARAMETER[\"false_easting\",0]" +
           ",PARAMETER[\"false_northing\",0]" + ",UNIT[\"Meter\",1]]";
}

// The linear unit's name after a projected or local distance, else metres.
wxString distanceUnitName(const geokit::CoordSys& system) {
    // A system without a definition has no unit name to read and falls through to metres.
    if ((system.isProjected() || system.isLocal()) && system.def())
        return wxString::FromUTF8(system.def()->unit.name().c_str());
    return "m";
}

} // namespace

BearingAndDistanceDialog::BearingAndDistanceDialog(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT) {
    // wx floats the frame on the container's own hidden window; the
    // container makes it transient for the host's toplevel instead
    // (guikit/HostWindowContainer.h).
    addControls();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

BearingAndDistanceDialog::~BearingAndDistanceDialog() = default;

// The frame is the parent of each control, so wx destroys them with it and the member pointers
// need no deleting.
void BearingAndDistanceDialog::addControls() {
    const wxSize valueSize = scaledValueSize();
    auto makeText = [this](const wxString& label, const wxSize& size, long style) {
        return new guikit::zvqStaticText(kDialogLabelWrapWidth, this, wxNewId(), label, wxDefaultPosition, size, style);
    };
    bearingLabel_ = makeText(translatedText("Bearing: "), wxDefaultSize, wxST_NO_AUTORESIZE);
    bearingText_ = makeText(wxString(), valueSize, wxALIGN_LEFT);
    distanceLabel_ = makeText(translatedText("Distance: "), wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    distanceText_ = makeText(wxString(), valueSize, wxALIGN_RIGHT);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // A value fills the row's height (its expansion is the vertical
    // centring wx would refuse beside it).
    sizer->Add(bearingLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBearingBorder);
    sizer->Add(bearingText_, 0, wxEXPAND | wxALL, kBearingBorder);
    sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL));
    sizer->Add(distanceLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBearingBorder);
    sizer->Add(distanceText_, 0, wxEXPAND | wxALL, kBearingBorder);
    SetSizer(sizer);
    // Comes after the last Add, because it fits the frame to the items the sizer holds at this
    // moment and makes that the minimum size.
    sizer->SetSizeHints(this);
}

void BearingAndDistanceDialog::update(const geokit::Mapframe* mapframe, const yanal::Point& to,
                                      const yanal::Point& from, bool inMapframe) {
    wxString bearing = kNoBearing;
    wxString distance = kNoDistance;
    // The values are computed only when they are shown.
    if (mapframe && !mapframe->errorText() && to != from && inMapframe) {
        const geokit::CoordSys& system = mapframe->coordSys();
        // The bearing needs geographic coordinates, so a local system keeps the placeholder while
        // its distance is still shown.
        if (!system.isLocal())
            bearing = plugin::formatAngleValue(bearingBetween(*mapframe, to, from), translatedText("DDD.DD\u00b0"));
        distance = wxString::FromUTF8(geokit::formatNumber(2, false, distanceBetween(*mapframe, to, from)).c_str()) +
                   " " + distanceUnitName(system);
    }
    bearingText_->SetLabel(bearing);
    distanceText_->SetLabel(distance);
    // New texts can need other widths than the old ones, so the row is arranged again after both
    // are set.
    Layout();
}

const wxStaticText* BearingAndDistanceDialog::bearingValue() const { return bearingText_; }
const wxStaticText* BearingAndDistanceDialog::distanceValue() const { return distanceText_; }

double BearingAndDistanceDialog::distanceBetween(const geokit::Mapframe& mapframe, const yanal::Point& to,
                                                 const yanal::Point& from) {
    yanal::Point p = mapframe.pageToMapframe(to.x, to.y, to.z);
    yanal::Point q = mapframe.pageToMapframe(from.x, from.y, from.z);
    // Taken before the transformation below overwrites p and q, so it is the difference of the map
    // frame's own heights.
    const double dz = heightDifference(p, q);
    const geokit::CoordSys& system = mapframe.coordSys();
    // Here x and y are already linear, so plain Pythagoras applies: differences of 3, 4 and 12
    // give 13.
    if (!system.isGeographic())
        return spatialLength(p.x - q.x, p.y - q.y, dz);

    // From here on p and q hold degrees, which cannot be measured as lengths until they are
    // projected.
    const geokit::CoordSys local(midpointEquirectangular(system, p, q));
    if (local.error())
        return 0.0;
    {
        // The block gives the engine back to the shared pool as soon as both points are converted,
        // and also on the early return.
        const geokit::CtEnginePool::Lease lease = geokit::CtEnginePool::shared().acquire(system, local);
        if (lease.transform(&p, 1) != 1 || lease.transform(&q, 1) != 1)
            return 0.0;
    }
    // x and y are metres by now but dz is still in the elevation unit; with a factor of 0.3048, a
    // difference of 10 adds 3.048 to the vertical leg.
    return spatialLength(p.x - q.x, p.y - q.y, dz * mapframe.extraUnit().factor());
}

double BearingAndDistanceDialog::bearingBetween(const geokit::Mapframe& mapframe, const yanal::Point& to,
                                                const yanal::Point& from) {
    // The direction matters here, unlike for the distance: a is the start and b the end.
    yanal::Point b = mapframe.pageToMapframe(to.x, to.y, to.z);
    yanal::Point a = mapframe.pageToMapframe(from.x, from.y, from.z);
    mapframe.worldToGeographic(&b, 1);
    mapframe.worldToGeographic(&a, 1);
    const double phiB = b.y * kDegreesToRadians;
    const double phiA = a.y * kDegreesToRadians;
    const double dLon = b.x * kDegreesToRadians - a.x * kDegreesToRadians;
    // atan2 gets the eastward part first and the northward part second, so 0 is north and angles
    // grow clockwise. From latitude 0, longitude 0, a point at longitude 1 gives 90 and one at
    // longitude -1 gives -90.
    double theta = std::atan2(std::sin(dLon) * std::cos(phiB),
                              std::cos(phiA) * std::sin(phiB) - std::sin(phiA) * std::cos(phiB) * std::cos(dLon)) *
                   180.0 / M_PI;
    // Whole degrees are brought into 0 to 359 on integers, keeping the
    // fraction's sign; what stays negative is a fraction of a degree below 0.
    if (std::fabs(theta) >= 1.0) {
        // For -90.25 the whole part is -90 and (-90 + 360) % 360 is 270; adding back the fraction
        // of -0.25 gives 269.75. Adding 360 first keeps the operand of % from being negative,
        // since atan2 gives no less than -180.
        const double whole = std::trunc(theta);
        theta = (theta - whole) + static_cast<double>((static_cast<long>(whole) + 360) % 360);
    }
    // A bearing of -0.25 skips the block above and becomes 359.75 here.
    if (theta < 0)
        theta += 360.0;
    return theta;
}

} // namespace vantorel::viewtools
