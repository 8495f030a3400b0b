#pragma once
// Map frames of the ISO 32000 geospatial encoding: a "Measure" dictionary
// of subtype GEO reached through a viewport of the page's "VP" array or
// through a form XObject of the page's resources. Unit-square and form
// coordinates reach the page through one matrix: the viewport's "BBox" or
// the placement of the form in the page's content. The own keys
// "pxrw:Bounds", "pxrw:GPTS" and "pxrw:LPTS" win over the standard ones.
//
// Readers leave every problem in the map frame's error text and never
// throw for bad content. Host user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflMapframe.h"

namespace vantorel::geokit {
class MapframeOpts;
}

namespace vantorel::acrokit {


class IsoMapframe : public TwoDMapframe {
public:
    // A map frame to be read from the viewport or form dictionary.
    IsoMapframe(PdflGeoPage* page, host::CosObj dictionary);
    // A map frame georegistered from the options (no dictionary); a failure
    // stays in its error text.
    IsoMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts);
    IsoMapframe(const IsoMapframe& other);
    ~IsoMapframe() override;

    MapframeKind kind() const override { return kIsoKind; }
    geokit::Mapframe* clone() const override;
    // The system, registration points, neatline (empty: the page's crop box),
    // matrix (absent: fitted from the points) and identifier of a new map
    // frame; true when it ends without an error text.
    bool georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                     bool worldIsGeographic) override;

    // Read the map frame of a viewport or of the form painted under
    // formName on the page.
    void readViewportMeasure(host::CosObj viewport, host::PDPage page);
    void readFormMeasure(const String& formName, host::CosObj form, host::PDPage page);

    // The steps the two readers share.
    static yanal::Transform viewportMatrix(host::CosObj viewport);
    static yanal::Transform formMatrix(const String& formName, host::PDPage page);
    void readGcs(host::CosObj measure);
    void readBounds(host::CosObj measure, const yanal::Transform& matrix);
    void readGeoPoints(host::CosObj measure, const yanal::Transform& matrix);
    void readDisplaySystem(host::CosObj frameDictionary, host::CosObj measure);
};

// georegister, and on success the system's name becomes the map frame's
// name. True when georegister succeeded.
bool georegisterAndName(PdflMapframe& mapframe, const String& coordSysText,
                        const geokit::MapframeRegistration& data, bool worldIsGeographic);

// A new map frame from options: georegisterAndName with the options'
// registration, then the options' display system and name when not empty.
// Marks the map frame modified; a failure stays in its error text.
void georegisterFromOpts(PdflMapframe& mapframe, const geokit::MapframeOpts& opts);

// Whether the dictionary's (or a form stream's dictionary's) "Measure" is a
// dictionary whose "Subtype" is the name GEO exactly.
bool hasGeoMeasure(host::CosObj dictionary);

} // namespace vantorel::acrokit
