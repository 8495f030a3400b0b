#pragma once
// Map frames of the own "PXRW:GEO" encoding: each entry of the page's
// "PXRW:GEO" array georeferences one 3-D annotation of the page, whose
// model coordinates reach the world through a 3-D matrix ("CTM"). The
// map frame's outline is the annotation's rectangle.
//
// Reading never throws for bad content: every problem is appended to the
// map frame's error text, and the provider drops such map frames. Host
// errors of malformed objects pass through to the provider. Host
// user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflMapframe.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Point.h"

namespace vantorel::geokit {
class MapframeOpts;
}

namespace vantorel::acrokit {

class PdflGeoMapframe : public PdflMapframe {
public:
    // Reads the entry dictionary of the page's "PXRW:GEO" array; the entry
    // stays the map frame's dictionary.
    PdflGeoMapframe(PdflGeoPage* page, host::CosObj entry);
    // A new 3-D map frame georegistered from the options (no dictionary); a
    // failure stays in its error text.
    PdflGeoMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts);
    PdflGeoMapframe(const PdflGeoMapframe& other);
    ~PdflGeoMapframe() override;

    MapframeKind kind() const override { return kOwnGeoKind; }
    geokit::Mapframe* clone() const override;
    // The system, registration points and optional matrix and identifier of
    // a new 3-D map frame (the neatline is not used); true when nothing went
    // wrong.
    bool georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                     bool worldIsGeographic) override;

    // The model extents from the entry's "Extents": least x, y, z and
    // greatest x, y, z. Both are empty (+infinity and -infinity) without
    // usable extents.
    yanal::Point topLeft() const;
    yanal::Point bottomRight() const;

    // The reading steps.
    void readGeoDict(host::CosObj entry, host::PDPage page);
    // Twelve numbers in metres become the page-to-world matrix in the
    // system's linear unit; anything else sets the CTM error text.
    void readCtm(host::CosObj ctm);
    void readRegistration(host::CosObj entry);

private:
    void loadExtents() const;

    mutable yanal::Point extentsMin_;
    mutable yanal::Point extentsMax_;
    mutable bool extentsCached_ = false;
};

// Records the map frame's identifier in the 3-D annotation: "MF" of its
// info record (made when absent) and its "NM", both without dashes.
// Answers true; host errors pass through.
bool linkAnnotToMapframe(const toolkit::Uuid& mapframeId, host::PDDoc doc, host::CosObj annotation);

} // namespace vantorel::acrokit
