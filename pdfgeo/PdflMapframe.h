#pragma once
// The map frames of PDF pages: PdflMapframe remembers the PDF dictionary a
// map frame was read from and the page it lies on; TwoDMapframe is the base
// of the flat (two-dimensional) encodings, whose hit-test outline is the
// neatline. The helpers below are shared by the encoding readers.
//
// Readers never throw for a bad georeference: every problem becomes the map
// frame's error text, and the page files only map frames without one.
// Host user-interface thread only.

#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "toolkit/String.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

namespace vantorel::acrokit {

using toolkit::String;

class PdflGeoPage;

// The encodings a PDF page can carry; also the kind of a map-frame provider
// and the kind field of MapframeOpts.
enum MapframeKind : int {
    kHyxKind = 1,
    kIsoKind = 2,
    kOwnGeoKind = 3,
};

class PdflMapframe : public geokit::Mapframe {
public:
    // A map frame of the page (which may be null) read from the dictionary;
    // the null object for a map frame made from options.
    PdflMapframe(PdflGeoPage* page, host::CosObj dictionary);
    PdflMapframe(const PdflMapframe& other);
    ~PdflMapframe() override;

    // Which encoding the map frame belongs to.
    virtual MapframeKind kind() const = 0;

    // The dictionary belongs to the host document and is valid while it is
    // open.
    host::CosObj dictionary() const { return dictionary_; }
    void setDictionary(host::CosObj dictionary) { dictionary_ = dictionary; }
    PdflGeoPage* pdfPage() const { return pdfPage_; }
    // Set by the encodings' georegister: the map frame's georeference
    // changed since its dictionary was read or last written, so the save
    // pass writes it. The writer clears it once the dictionary holds it.
    bool georegistered() const { return georegistered_; }
    void setGeoregistered(bool georegistered) { georegistered_ = georegistered; }

    // Replaces the own system by the text that resolveCoordSysText completes
    // from the current one (the datum and EPSG code the map's location
    // implies), when that text differs from the system's WKT (ignoring case)
    // and is not empty. Completions of equal systems at equal locations are
    // computed once per process.
    void resolveOwnCoordSys();
    // Sets the page-to-world matrix and its inverse. A matrix that is not
    // finite or cannot be inverted leaves both unchanged, sets errorText as
    // the map frame's error text, logs one line and answers false.
    bool setMatrix(const yanal::Transform& pageToWorld, const char* errorText);
    // The registration's matrix when it has one (a failure is "There was a
    // CTM error."), else the matrix fitted to the registration points set.
    void matrixFromRegistration(const geokit::MapframeRegistration& data);

private:
    host::CosObj dictionary_;
    PdflGeoPage* pdfPage_;
    bool georegistered_ = false;
};

class TwoDMapframe : public PdflMapframe {
public:
    TwoDMapframe(PdflGeoPage* page, host::CosObj dictionary);
    TwoDMapframe(const TwoDMapframe& other);
    ~TwoDMapframe() override;

    // The neatline: flat map frames are hit where their map is drawn.
    const yanal::Polygon& outline() const override;
};

// The unit of a unit code of the encodings ("M", "FT", "USSF", "MI", "NM",
// "KM", case ignored); Unit::none() for any other text.
const toolkit::Unit& unitOfCode(const String& code);

// What registration values written in the system's unit are divided by to
// read them in degrees (a geographic system in grads 0.9, in radians
// 57.295779513) or metres (a projected system in US survey feet or feet);
// 1 for every other system. GDAL names the units "grad", "radian", "US
// survey foot" and "foot", older writers "Grads", "Radians", "Foot_US" and
// the like: the unit's size decides, its name only when the size matches
// none of them.
double registrationUnitFactor(const geokit::CoordSys& system);

// The translated error text of a singular or non-finite page matrix.
const char* matrixErrorText();

// Fits the page-to-world matrix that maps the page points onto the world
// points (least squares) and stores it with its inverse. With the map
// frame's geographic-points flag set and a projected system, the world
// points are first converted from the system's geographic system. A fit
// that fails, or gives a matrix that is singular or not finite, becomes the
// map frame's error text instead. Marks the map frame modified.
void fitPageToWorld(PdflMapframe& mapframe, const yanal::Polygon& worldPoints, const yanal::Polygon& pagePoints);

// Copies the "Vendor", "Creator" and "Producer" strings of the dictionary's
// "PXRW:Info" / "TypeData" record into the map frame's type record.
void readTypeData(host::CosObj dictionary, geokit::Mapframe& mapframe);
// The strings "Vendor", "Creator" and "Producer" of a "TypeData" record;
// fields whose entry is absent or not a string stay as they are.
void readProducerTexts(host::CosObj typeData, String& vendor, String& creator, String& producer);

// The crop box of the page as a closed ring: (left, bottom), (left, top),
// (right, top), (right, bottom).
yanal::Polygon cropBoxRing(const PdflGeoPage& page);

} // namespace vantorel::acrokit
