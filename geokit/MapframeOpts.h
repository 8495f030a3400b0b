#pragma once
// The options from which a page creates a map frame: its systems, its
// registration points and neatline, its transform and identifier, the names
// of its producer and the export settings it carries.

#include "geokit/Mapframe.h"
#include "toolkit/String.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <memory>

namespace vantorel::geokit {

using toolkit::String;

class MapframeOpts {
public:
    // Takes ownership of pageToWorld and uuid (either may be null).
    // exportValueB is accepted for callers that pass it and used nowhere.
    MapframeOpts(const String& coordSysText, const String& displayCoordSysText, const String& sourceCoordSysText,
                 const yanal::Polygon& pagePoints, const yanal::Polygon& worldPoints,
                 const yanal::Polygon& neatline, yanal::Transform* pageToWorld, toolkit::Uuid* uuid,
                 bool worldIsGeographic, int encodingKind, int exportValueB = 0, int exportValue1 = -1,
                 const String& exportText1 = String(), int exportValue3 = -1, const String& exportText2 = String(),
                 int exportValue4 = -1, int exportValue5 = -1);
    // A full copy, with transform and identifier of its own.
    MapframeOpts(const MapframeOpts& other);
    MapframeOpts& operator=(const MapframeOpts&) = delete;
    virtual ~MapframeOpts();

    // The system of the new map frame.
    String coordSysText;
    // Its display system; empty for none.
    String displayCoordSysText;
    // Registration points on the page and in the world, and the neatline.
    yanal::Polygon pagePoints;
    yanal::Polygon worldPoints;
    yanal::Polygon neatline;
    std::unique_ptr<yanal::Transform> pageToWorld;
    // The identifier the new map frame takes.
    std::unique_ptr<toolkit::Uuid> uuid;
    // Becomes the map frame's coordSysText.
    String sourceCoordSysText;
    // The new map frame's name; empty keeps the name its system gives.
    String name;
    // Become the map frame type's fields of the same names.
    String producerName;
    String vendorName;
    bool is3D = false;
    bool worldIsGeographic = false;
    // 1 the HYX encoding, 2 the ISO 32000 encoding, 3 the annotation
    // encoding of 3-D models.
    int encodingKind = 0;
    MapframeType type;

    // The export settings a new map frame takes: the first value twice,
    // then the texts and values in order.
    MapframeExportSettings exportSettings() const;

    // Export settings, handed to the map frame unread.
    int exportValueA = 0;
    int exportValueB = 0;
    int exportValue1 = -1;
    String exportText1;
    int exportValue3 = -1;
    String exportText2;
    int exportValue4 = -1;
    int exportValue5 = -1;
};

} // namespace vantorel::geokit
