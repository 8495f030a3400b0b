#pragma once
// The coordinate readout: the point under the cursor (CursorLocation) as
// three labelled lines of text in one display coordinate system. Each mini
// coordinate display of a document owns one, and so does the
// locate-coordinate dialog; showing the lines is their work, this class only
// formats.
//
// The display system comes from a system text (setCoordSysText): a code
// ("EPSG:4326", "ESRI:..."), "PDF", "3D Model", WKT or proj.4 text, or a
// grid prefix and ":" before the WKT of a geographic system ("MGRS:",
// "USNG:", "BNG:", "GEOREF:", "Dynamic Zone UTM:"). With no text of its own,
// or over a map frame that has no way to WGS 84, the readout follows the
// map frame's display system, or else its own system.
//
// Failures never throw: a point without a position in the display system
// reads "-- --"; a failed transformation leaves the previous texts. The
// geographic point of a location is used only when its geographic flag is
// set: the cursor helpers leave an earlier place there when they clear it.
//
// Texts are written into room the readout keeps and become the displayed
// Strings once per line; a line whose text did not change keeps its String.
//
// Thread: the user-interface thread. Conversions into the display system
// and into the UTM zone of a dynamic-zone reading go through engines the
// readout keeps while its display system stays; it never holds a slot of
// the process-wide pool (CtEnginePool::shared) while a grid reference is
// made, as the British grid takes one of its own.

#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/GridRef.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::libacro {
struct CursorLocation;
}

namespace vantorel::geokit {
class CtEngine;
}

namespace yanal {
struct Point;
}

namespace vantorel::orvanta::MiniDisplays {
struct MiniDisplayHolder;
}

namespace vantorel::plugin {

using toolkit::String;

// True for exactly "MGRS", "USNG", "BNG" and "GEOREF" (case-sensitive).
bool isGridReferenceName(const String& name);
// The WKT of the Dynamic Zone UTM system for a point of the display
// system (which must be geographic), in its units: the zone, or UPS,
// that the MGRS readout gives the point (geokit::gridZoneOf), on the
// display's datum. Empty when the point has no zone (not a number, the
// display not geographic) or GDAL cannot make the system.
String dynamicZoneSystemText(const geokit::CoordSys& display, double longitude, double latitude);
// The WKT of that UTM zone's system (zone 0: UPS) on the base system's
// datum; empty when GDAL cannot make it from the base.
String utmSystemText(const geokit::CoordSys& base, int zone, bool north);
// value with that many decimals, trailing zeros trimmed unless the count
// is 2; more than 16 means six decimals.
String formatReadoutNumber(double value, int decimals);
// value with 2 decimals, a blank and the unit's abbreviation.
String formatReadoutLength(double value, const String& unitAbbreviation);

class CoordinateReadout {
public:
    // kind 0 and 1: the first and second mini display of a document (their
    // system texts are the mini1ProjectionWKT and mini2ProjectionWKT
    // preferences); 2: the locate-coordinate dialog. WGS 84 as display
    // system, its labels and "-- --" as values, updating.
    CoordinateReadout(int32_t kind, host::PDDoc document);

    // Keeps the text as the readout's own system text, for kinds 0 and 1
    // also in their mini preference of UserPreferences::instance() (a plain
    // value: saved with the next save, nobody notified), then parses it.
    void setCoordSysText(const String& text);
    // Sets the grid name and display system from a system text, and the
    // labels a reading in that system gets; the readout's own text stays. A text whose first ":" follows anything but
    // "ESRI" or "EPSG" (any case) is split there into grid name and system.
    // A text that does not parse gives an invalid display system, whose
    // transformations fail.
    void parseCoordSysText(const String& text);

    // Recomputes the texts from the location, unless updating is off.
    void update(const libacro::CursorLocation& location);

    // The grid name, ":" and the display system's WKT; the WKT alone
    // without a grid name.
    String coordSysLabel() const;
    // The abbreviation of the unit heights are shown in: the linear unit
    // of a projected map-frame system, the map frame's elevation unit for a
    // geographic one; "m" otherwise.
    String elevationUnit(const libacro::CursorLocation& location) const;

    // Shows the texts in the holder's window (plugin/minidisplay/), making
    // a new window where there is none or its layout no longer fits, and
    // widening it where a text does not fit: true when one was made or
    // widened (it must be placed again). Without wx running nothing is shown.
    bool refreshDisplay(orvanta::MiniDisplays::MiniDisplayHolder& holder) const;

    // The three ways update formats a location that lies in a map frame.
    void formatCoordinates(const libacro::CursorLocation& location);
    void formatDynamicZoneUtm(const libacro::CursorLocation& location);
    void formatGridReference(const libacro::CursorLocation& location);

    // Lines 1 to 3.
    const String& valueLine(int line) const { return values_[clampLine(line)]; }
    const String& label(int line) const { return labels_[clampLine(line)]; }
    const String& gridName() const { return gridName_; }
    const geokit::CoordSys& displaySystem() const { return display_; }
    const String& displayText() const { return displayText_; }
    bool elevationRow() const { return elevationRow_; }
    bool isGridReference() const { return gridReference_; }
    int32_t kind() const { return kind_; }
    host::PDDoc document() const { return document_; }
    bool geographicAvailable() const { return geographicAvailable_; }
    bool updating() const { return updating_; }
    // Off freezes the texts (the geo tool's freeze).
    void setUpdating(bool updating) { updating_ = updating; }

private:
    static int clampLine(int line) { return line < 1 ? 0 : line > 3 ? 2 : line - 1; }
    void setValues(const String& text1, const String& text2, const String& text3);
    // Line index (0 to 2) shows the bytes; its String is made anew only
    // when they differ from what it shows.
    void showLine(int index, const std::string& text);
    // The three number lines, written into lineTexts_, shown.
    void showLineTexts();
    void setLabels(const char* label1, const char* label2, const char* label3);
    void setLabel(int index, const char* label);
    // The labels of the display system alone, before any reading.
    void setDisplaySystemLabels();
    // The grid name with its colon on line 1, no label on line 2; nothing
    // to do while they stand (gridLabelsSet_).
    void setGridLabels();
    // Latitude and longitude of the point (in the geographic display
    // system) in the user's angle format, with hemisphere letters.
    void formatAngles(const libacro::CursorLocation& location, const yanal::Point& point);
    // Takes the display system from the map frame under the cursor.
    void followMapframe(const libacro::CursorLocation& location);
    // Whether the display system writes the same WKT as system.
    bool displaysSystem(const geokit::CoordSys& system);
    // A WGS 84 point in the display system; false when it does not convert.
    bool geographicToDisplay(const yanal::Point& geographic, yanal::Point& out);
    // The engine from WGS 84 into the display system, made when the display
    // system changed.
    const geokit::CtEngine& displayEngine();
    // The grid's references from displayEngine(), prepared again when the
    // engine or the grid name changed.
    const geokit::GridReferenceWriter& gridWriter();
    // The UTM system of a zone on the display system's datum; the last one
    // made is kept, as the cursor mostly stays in one zone.
    const geokit::CoordSys& utmSystem(int zone, bool north);
    // Whether label is the grid name with its colon.
    bool isGridLabel(const String& label) const;
    // The map frame's own point of the location as the UTM point of its
    // MGRS or USNG reference, when the frame is a UTM zone on WGS 84 and
    // the display system is WGS 84 too (geokit::utmZoneOn: the location's
    // geographic point is then the frame's point unprojected, with nothing
    // between); else null.
    const geokit::KnownUtmPoint* knownUtmPoint(const libacro::CursorLocation& location);

    String values_[3];
    String labels_[3];
    // The literal each label was translated from; null for none.
    const char* labelKeys_[3] = {nullptr, nullptr, nullptr};
    String gridName_;
    // Whether the labels are still those setGridLabels set for gridName_:
    // cleared when the grid name or a label changes.
    bool gridLabelsSet_ = false;
    geokit::CoordSys display_;
    String displayText_;
    bool elevationRow_ = false;
    bool gridReference_ = false;
    // Whether the grid name is "Dynamic Zone UTM".
    bool dynamicZone_ = false;
    int32_t kind_;
    host::PDDoc document_;
    bool updating_ = true;
    bool geographicAvailable_ = true;

    struct UtmSystem {
        // The display system it was made from, held so that its
        // definition's address stays its own.
        std::optional<geokit::CoordSys> base;
        int zone = 0;
        bool north = true;
        std::optional<geokit::CoordSys> system;
        // From WGS 84 into system.
        std::shared_ptr<const geokit::CtEngine> engine;
    };
    UtmSystem utm_;

    // The engine of displayEngine and the display system it was made for,
    // held for its address as in UtmSystem.
    struct DisplayEngine {
        std::optional<geokit::CoordSys> display;
        std::shared_ptr<const geokit::CtEngine> engine;
    };
    DisplayEngine displayEngine_;
    // gridWriter()'s, for the grid name and engine it was made with.
    std::unique_ptr<geokit::GridReferenceWriter> gridWriter_;

    // Room the texts of a reading are written into, reused from one move
    // to the next.
    geokit::LatLonBuffers angleTexts_;
    std::string lineTexts_[3];

    // The last answer of displaysSystem. The system is held, so that its
    // definition cannot be freed and its address reused; the display
    // system's definition is held by display_ while it is current.
    struct SameWkt {
        const geokit::CoordSys::Cs* display = nullptr;
        std::optional<geokit::CoordSys> system;
        bool same = false;
    };
    SameWkt sameWkt_;

    // What the last parse of a map frame's own system left (followMapframe):
    // parsing that frame's text again leaves the same, so it is skipped
    // while nothing else changed the display system. The frame's system is
    // held for its address, as in SameWkt.
    struct FollowedSystem {
        std::optional<geokit::CoordSys> system;
        const geokit::CoordSys::Cs* display = nullptr;
        String gridName;
    };
    FollowedSystem followed_;

    // Whether the last map frame system and display system asked about
    // let the frame's points stand for the grid's projection, and in which
    // zone. Both systems are held for their definitions' addresses, as in
    // SameWkt.
    struct FrameZone {
        std::optional<geokit::CoordSys> frame;
        std::optional<geokit::CoordSys> display;
        bool usable = false;
        geokit::GridZone zone;
    };
    FrameZone frameZone_;
    geokit::KnownUtmPoint knownPoint_;

    // The writer of the display_format label (UTF-8) as last read.
    struct AngleFormat {
        int32_t index = -1;
        std::optional<geokit::LatLonWriter> writer;
    };
    AngleFormat angleFormat_;
};

} // namespace vantorel::plugin
