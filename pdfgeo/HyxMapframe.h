#pragma once
// Map frames of the HYX encoding: one dictionary of the page's "HYXDict"
// entry, whose "Projection" describes the system (see HyxProjection.h),
// "Registration" the page and world points, "Neatline" the map's outline
// and "CTM" the page-to-world matrix.
//
// Readers leave every problem in the map frame's error text and never
// throw for bad content (host errors of malformed objects pass through to
// the provider). Host user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/PdflMapframe.h"

namespace vantorel::geokit {
class MapframeOpts;
}

namespace vantorel::acrokit {

class HyxMapframe : public TwoDMapframe {
public:
    // A map frame to be read from the HYX dictionary.
    HyxMapframe(PdflGeoPage* page, host::CosObj dictionary);
    // A map frame georegistered from the options (no dictionary); a failure
    // stays in its error text.
    HyxMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts);
    HyxMapframe(const HyxMapframe& other);
    ~HyxMapframe() override;

    MapframeKind kind() const override { return kHyxKind; }
    geokit::Mapframe* clone() const override;
    // The system, registration points, neatline (empty: the page's crop box),
    // matrix (absent: fitted from the points) and identifier of a new map
    // frame; true when it ends without an error text.
    bool georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                     bool worldIsGeographic) override;
    // Sets the display system (grid prefixes allowed) and notes that one was
    // set.
    void setDisplayFormat(const String& text);
    // Every display system set on a HYX map frame is noted.
    void setDisplayCoordSys(const String& text) override { setDisplayFormat(text); }

    // Fills the map frame from the dictionary of the host page.
    void readDictionary(host::CosObj dictionary, host::PDPage page);

    // The steps of readDictionary.
    // Page points inside the page's crop box with their world points;
    // answers the number of world points.
    int readRegistration(host::CosObj dictionary);
    void readNeatline(host::CosObj dictionary);
    void readDisplay(host::CosObj dictionary);
    void loadCtm(host::CosObj dictionary);

    bool displayFormatSet() const { return displayFormatSet_; }
    // The dictionary carried no identifier when it was read.
    bool identifierMissing() const { return uuidSettlement_.missing; }
    // The reader made the dictionary's "PXRW:Info" record to hold the
    // identifier: only then may the bookkeeping take the whole record out
    // again (a record it found may hold other values).
    bool createdInfoRecord() const { return uuidSettlement_.createdRecord; }
    const UuidSettlement& uuidSettlement() const { return uuidSettlement_; }
    // The dictionary was written again with the map frame's identifier: the
    // identifier record now belongs to it and is no bookkeeping to take out.
    void keepWrittenIdentifier() { uuidSettlement_ = UuidSettlement(); }

private:
    // Metres (or degrees) per unit of the system, for world values stored
    // in metres or degrees.
    double worldValueFactor() const;
    // Steps of readDictionary after the system is set.
    void readPointsAndMatrix(host::CosObj dictionary);

    bool displayFormatSet_ = false;
    UuidSettlement uuidSettlement_;
};

} // namespace vantorel::acrokit
