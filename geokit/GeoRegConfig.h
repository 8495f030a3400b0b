#pragma once
// A set of registration points: positions on a document (or in a 3-D model)
// paired with the same positions in the world, with the world's axis names,
// elevation unit and axis scales, read from and written to "georeg" XML
// files.
//
// Layout of a file:
//   <georeg version="1.0">
//     <points>
//       <point>
//         <projected east=".." north=".." elev=".."/>   (or geographic
//                                   lon/lat/elev, or cartesian x/y/z)
//         <model x=".." y=".." z=".."/>   (or document x/y)
//       </point>
//     </points>
//     <axes>
//       <projected east="name" north="name" elev="name" elev-unit="unit"/>
//       <scale x=".." y=".." z=".."/>
//     </axes>
//   </georeg>
// Axis names and the unit are also accepted as attributes of <axes> itself,
// the layout that earlier writers produced.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

class TiXmlElement;
class TiXmlNode;

namespace vantorel::geokit {

using toolkit::String;

class GeoRegConfig {
public:
    // One registration point. Values a file does not give are HUGE_VAL; a
    // document position has no z.
    struct RegCoord {
        double x;
        double y;
        double z;
        double east;      // easting, longitude or cartesian x
        double north;     // northing, latitude or cartesian y
        double elevation;
    };

    // Every field at its default, then read(path) (nothing for an empty path).
    explicit GeoRegConfig(const String& path = String());
    GeoRegConfig(const GeoRegConfig&) = delete;
    GeoRegConfig& operator=(const GeoRegConfig&) = delete;

    // Resets every field, then reads the file. True when no error was found;
    // otherwise errorText() holds the messages, one per line, and the points
    // read so far stay in the list. An empty path only resets. The file is
    // read as UTF-8 whatever it declares, bytes that are not UTF-8 becoming
    // U+FFFD (TiXmlLoad); a file that cannot be opened or parsed gives
    // TinyXML's message.
    bool read(const String& path);
    // Writes the set (to the stored path when path is empty). False, with
    // errorText() set, when no kind is chosen or the file cannot be written.
    bool save(const String& path = String());

    bool isGeographic() const { return isGeographic_; }
    bool isProjected() const { return isProjected_; }
    bool isCartesian() const { return isCartesian_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double scaleZ() const { return scaleZ_; }
    const String& axisX() const { return axisX_; }
    const String& axisY() const { return axisY_; }
    const String& axisZ() const { return axisZ_; }
    const String& elevationUnit() const { return elevationUnit_; }
    bool isModel() const { return isModel_; }
    const String& errorText() const { return errorText_; }
    const toolkit::TypedVec<RegCoord>& points() const { return points_; }
    const String& path() const { return path_; }

    // Exactly one kind is set; the others are cleared.
    void setGeographic() { setKind(false, true, false); }
    void setProjected() { setKind(true, false, false); }
    void setCartesian() { setKind(false, false, true); }
    void setScales(double x, double y, double z);
    void setAxisNames(const String& x, const String& y, const String& z);
    void setElevationUnit(const String& unit) { elevationUnit_ = unit; }
    void setModel(bool isModel) { isModel_ = isModel; }
    // Appends a copy of the point.
    void addPoint(const RegCoord& point);
    void clearPoints() { points_.clear(); }

private:
    void reset(const String& path);
    void setKind(bool projected, bool geographic, bool cartesian);
    void addError(const char* message);
    void addPointError(const char* message, int number);
    void readAxes(TiXmlNode* axes);
    // False when the point stops the read.
    bool readPoint(TiXmlElement* point, int number);

    bool isGeographic_ = false;
    bool isProjected_ = false;
    bool isCartesian_ = false;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    double scaleZ_ = 1.0;
    String axisX_ = "x";
    String axisY_ = "y";
    String axisZ_ = "z";
    String elevationUnit_;
    bool isModel_ = false;
    String errorText_;
    toolkit::TypedVec<RegCoord> points_{-1, 64, true};
    String path_;
};

} // namespace vantorel::geokit
