#pragma once
// Helpers the coordinate-system files share: the fixed texts a system
// reports, and small readings of GDAL spatial references. None throws; the
// readings take no lock (callers hold CoordSys::sharedSrsLock() for a shared
// definition's references).

#include "toolkit/String.h"

#include <ogr_spatialref.h>

#include <memory>
#include <string>

namespace vantorel::geokit {

using toolkit::String;

// The translation of a message of the SDK's catalogue.
const char* tr(const char* text);

// The page system without a spatial reference, and the translated "3D Model".
extern const char* const kPdfText;
const String& model3dText();
const char* notValidText();
const char* unknownProjErrorText();

std::string upperAscii(const char* text);
bool equalsNoCase(const String& a, const String& b);
// Whether the text names a page system ("PDF" or "3D Model", any case).
bool isPageText(const String& text);

// The attribute's value, empty when there is none.
String attr(const OGRSpatialReference& srs, const char* path);
// The name of the PROJCS, GEOGCS or LOCAL_CS, chosen by the system's kind.
String systemName(const OGRSpatialReference& srs);
bool hasTowgs84(const OGRSpatialReference& srs);
// Takes the TOWGS84 clause off. GDAL leaves a system with a shift unchanged
// when its geographic part is set, and reports success all the same.
void dropTowgs84(OGRSpatialReference& srs);
// Projections whose ellipsoid is replaced by its authalic sphere.
bool isAuthalicProjection(const char* name);

// An empty spatial reference with longitude, latitude axis order.
std::unique_ptr<OGRSpatialReference> newSrs();
String exportWkt(const OGRSpatialReference& srs, bool pretty);

// Sets a GDAL configuration option for the calling thread while it lives,
// then gives the option back its former value.
class ThreadGdalOption {
public:
    ThreadGdalOption(const char* name, const char* value);
    ~ThreadGdalOption();
    ThreadGdalOption(const ThreadGdalOption&) = delete;
    ThreadGdalOption& operator=(const ThreadGdalOption&) = delete;

private:
    const char* name_;
    bool had_;
    std::string previous_;
};

// Silences GDAL's error output while it lives; the last message stays
// readable through CPLGetLastErrorMsg.
class QuietGdal {
public:
    QuietGdal();
    ~QuietGdal();
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

} // namespace vantorel::geokit
