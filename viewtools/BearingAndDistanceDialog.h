#pragma once
// The bearing-and-distance display of 3-D views: a small borderless frame
// among the mini displays that shows, for the cursor over a 3-D view of a
// georeferenced map, the initial great-circle bearing and the distance
// between the two points the 3-D view reports ("Bearing: 45.00°",
// "Distance: 1234.56 m").
//
// The mini-display controller (plugin/minidisplay/MCDlgController.h) makes
// it on the first 3-D cursor move over its document through the shell's
// makeBearingDisplay slot, feeds it through updateBearingDisplay on every
// 3-D move, places and shows it, and destroys it on the next page-view move.
//
// Failures: no map frame, a map frame with an error text, equal points or a
// cursor outside every map frame leave the placeholders ("-- --" and
// "--- --"); a distance that cannot be computed shows as 0.
//
// Ownership: wx owns the frame (Destroy, never delete, once shown); the
// display keeps no map frame. Thread: the host's user-interface thread
// only, with wx running (the static computations need no wx; a geographic
// distance holds one unit of the process-wide transformation pool for the
// length of the call).

#include <wx/frame.h>

class wxStaticText;

namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::guikit {
class zvqStaticText;
}
namespace yanal {
struct Point;
}

namespace vantorel::viewtools {

class BearingAndDistanceDialog : public wxFrame {
public:
    // The placeholders shown while there is nothing to measure.
    static constexpr const char* kNoBearing = "-- --";
    static constexpr const char* kNoDistance = "--- --";
    // The size of each value text before screen scaling, in pixels.
    static constexpr int kValueWidth = 97;
    static constexpr int kValueHeight = 12;

    // Builds the frame under parent (null: a top-level frame): translated
    // labels, empty values, fitted to its sizer; not shown. Under a host
    // window container the frame is kept above the host's toplevel.
    explicit BearingAndDistanceDialog(wxWindow* parent);
    ~BearingAndDistanceDialog() override;

    // Recomputes both texts for the points (x, y, z in the map frame's page
    // space) and fits the frame: the placeholders unless the map frame is
    // set and valid, the points differ (yanal::Point::operator!=) and
    // inMapframe is set. A local system shows no bearing and its unit's
    // name after the distance; a projected one its unit's name; a
    // geographic one " m".
    void update(const geokit::Mapframe* mapframe, const yanal::Point& to, const yanal::Point& from,
                bool inMapframe);

    // The distance between the page points in the map frame's world: planar
    // (with the height difference) in the system's unit for projected and
    // local systems; for a geographic system in metres on an equirectangular
    // projection centred on the midpoint and true to scale at its latitude,
    // the height difference scaled by the elevation unit (left out without
    // one). 0 when the temporary projection cannot be made or a point does
    // not convert.
    static double distanceBetween(const geokit::Mapframe& mapframe, const yanal::Point& to, const yanal::Point& from);
    // The initial great-circle bearing (on a sphere) at from towards to, in
    // degrees clockwise from north in [0, 360), both taken into the map
    // frame's geographic system. Meaningless for local systems.
    static double bearingBetween(const geokit::Mapframe& mapframe, const yanal::Point& to, const yanal::Point& from);

    // The controls showing the values.
    const wxStaticText* bearingValue() const;
    const wxStaticText* distanceValue() const;

private:
    void addControls();

    guikit::zvqStaticText* bearingLabel_ = nullptr;
    guikit::zvqStaticText* bearingText_ = nullptr;
    guikit::zvqStaticText* distanceLabel_ = nullptr;
    guikit::zvqStaticText* distanceText_ = nullptr;
};

} // namespace vantorel::viewtools
