/*
 * Builds, copies and destroys the set of values a map frame is made from, and packs part of them
 * into one export settings struct. The main constructor takes over the caller's transform and
 * identifier, while the copy constructor clones them, so a copy and its source can change or be
 * destroyed independently. The fields are public, so exportSettings reflects whatever they hold
 * when it is called.
 */
#include "geokit/MapframeOpts.h"

namespace vantorel::geokit {

// Both pointers must come from new, and the caller must neither delete them nor pass them to a
// second object. The names, is3D, type and exportValueA have no parameter: they start at their
// in-class defaults and have to be assigned afterwards.
MapframeOpts::MapframeOpts(const String& coordSysText, const String& displayCoordSysText,
                           const String& sourceCoordSysText, const yanal::Polygon& pagePoints,
                           const yanal::Polygon& worldPoints, const yanal::Polygon& neatline,
                           yanal::Transform* pageToWorld, toolkit::Uuid* uuid, bool worldIsGeographic,
                           int encodingKind, int exportValueB, int exportValue1, const String& exportText1,
                           int exportValue3, const String& exportText2, int exportValue4, int exportValue5)
    : coordSysText(coordSysText), displayCoordSysText(displayCoordSysText), pagePoints(pagePoints),
      worldPoints(worldPoints), neatline(neatline), pageToWorld(pageToWorld), uuid(uuid),
      sourceCoordSysText(sourceCoordSysText), worldIsGeographic(worldIsGeographic), encodingKind(encodingKind),
      exportValueB(exportValueB), exportValue1(exportValue1), exportText1(exportText1),
      exportValue3(exportValue3), exportText2(exportText2), exportValue4(exportValue4),
      exportValue5(exportValue5) {}

// Every field is copied: page options are copied with their documents'
// options, and a copy that lost the producer names, the 3-D flag or the
// export settings would create a different map frame.
MapframeOpts::MapframeOpts(const MapframeOpts& other)
    : coordSysText(other.coordSysText), displayCoordSysText(other.displayCoordSysText),
      pagePoints(other.pagePoints), worldPoints(other.worldPoints), neatline(other.neatline),
      pageToWorld(other.pageToWorld ? new yanal::Transform(*other.pageToWorld) : nullptr),
      uuid(other.uuid ? new toolkit::Uuid(*other.uuid) : nullptr), sourceCoordSysText(other.sourceCoordSysText),
      name(other.name), producerName(other.producerName), vendorName(other.vendorName), is3D(other.is3D),
      worldIsGeographic(other.worldIsGeographic), encodingKind(other.encodingKind), type(other.type),
      exportValueA(other.exportValueA), exportValueB(other.exportValueB), exportValue1(other.exportValue1),
      exportText1(other.exportText1), exportValue3(other.exportValue3), exportText2(other.exportText2),
      exportValue4(other.exportValue4), exportValue5(other.exportValue5) {}

// The unique_ptr members release the transform and identifier; null ones need nothing.
MapframeOpts::~MapframeOpts() = default;

MapframeExportSettings MapframeOpts::exportSettings() const {
    MapframeExportSettings settings;
    settings.value1 = exportValue1;
    // There is no separate field for value2: an exportValue1 of 7 gives 7 in both, and the default
    // gives -1 in both.
    settings.value2 = exportValue1;
    settings.text1 = exportText1;
    settings.value3 = exportValue3;
    settings.text2 = exportText2;
    settings.value4 = exportValue4;
    settings.value5 = exportValue5;
    return settings;
}

} // namespace vantorel::geokit
