/*
 * Builds a georeferenced map frame either from options or from the GEO "Measure" of a viewport or
 * form XObject. Both readers first get a matrix to page space and the coordinate system, then take
 * the neatline and page points through the matrix, pair them with world points and fit the
 * page-to-world transform. The system has to be set before the points are read, because latitude
 * and longitude are converted into it. Steps report through the map frame's error text, where null
 * means no error, and the readers clear the modified flag near their end.
 */
#include "pdfgeo/IsoMapframe.h"

#include "geokit/MapframeOpts.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/PageContents.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/Translate.h"
#include "toolkit/yanal/Point.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;

// "pxrw:<key>" when the measure holds it, else the standard key.
CosObj ownOrStandard(CosObj measure, const char* key) {
    // Presence alone decides: for "GPTS", a "pxrw:GPTS" entry is returned even when its value
    // turns out to be unreadable, and the standard key is not tried after it.
    const std::string own = std::string("pxrw:") + key;
    if (host::cosDictKnown(measure, own))
        return host::cosDictGet(measure, own);
    return host::cosDictGet(measure, key);
}

// Unit-square or form coordinates as page points. A matrix of unit scale
// leaves them as they are, offsets and all: the encoding writes such
// coordinates in page units already.
yanal::Point toPage(const yanal::Transform& matrix, double x, double y) {
    if (matrix.a == 1.0 && matrix.d == 1.0)
        return yanal::Point(x, y);
    // Points are row vectors, so b feeds y and c feeds x; swapping them would turn a rotated form
    // the wrong way.
    return yanal::Point(matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f);
}

yanal::Polygon pairsToPage(const std::vector<double>& numbers, const yanal::Transform& matrix) {
    yanal::Polygon points;
    // A last number without a partner is dropped: five numbers give two points.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        points.add(toPage(matrix, numbers[i], numbers[i + 1]));
    return points;
}

// GPTS values just beyond the poles or on the antimeridian are rounding
// artefacts of the writers; they are pulled inside.
void clampGeoPoint(double& latitude, double& longitude) {
    // 180 becomes 179.999999 and keeps its side of the antimeridian, so it passes the strict
    // longitude test in readGeoPoints. Latitude 90.1 becomes 90, while 90.3 is too far off to
    // count as rounding and stays.
    if (longitude == 180.0)
        longitude = 180.0 - 0.000001;
    else if (longitude == -180.0)
        longitude = -180.0 + 0.000001;
    if (latitude > 90.0 && latitude - 90.0 < 0.2)
        latitude = 90.0;
    else if (latitude < -90.0 && -90.0 - latitude < 0.2)
        latitude = -90.0;
}

void nameFrom(geokit::Mapframe& mapframe, CosObj dictionary) {
    mapframe.setName(pdflkit::cosValueToString(host::cosDictGet(dictionary, "Name")));
    mapframe.setModified();
}

void printError(const geokit::Mapframe& mapframe) {
    if (mapframe.errorText())
        std::printf("%s\n", mapframe.errorText());
}

} // namespace

void georegisterFromOpts(PdflMapframe& mapframe, const geokit::MapframeOpts& opts) {
    geokit::MapframeRegistration data;
    data.pagePoints = opts.pagePoints;
    data.worldPoints = opts.worldPoints;
    data.neatline = opts.neatline;
    if (opts.pageToWorld)
        data.pageToWorld = *opts.pageToWorld;
    if (opts.uuid)
        data.uuid = *opts.uuid;
    // Sets the system's name on success, so the options' name has to be applied after it to win.
    // The result is not looked at: display system and name are applied after a failure too.
    georegisterAndName(mapframe, opts.coordSysText, data, opts.worldIsGeographic);
    if (!opts.displayCoordSysText.isEmpty())
        mapframe.setDisplayCoordSys(opts.displayCoordSysText);
    if (!opts.name.isEmpty())
        mapframe.setName(opts.name);
    mapframe.setModified();
}

bool hasGeoMeasure(CosObj dictionary) {
    // Form XObjects are streams; their entries sit in the stream dictionary.
    if (!pdflkit::isCosDict(dictionary) && host::cosType(dictionary) != CosType::Stream)
        return false;
    const CosObj measure = host::cosDictGet(dictionary, "Measure");
    if (!pdflkit::isCosDict(measure))
        return false;
    const CosObj subtype = host::cosDictGet(measure, "Subtype");
    // The type is tested first, so the name value is asked for only when "Subtype" is a name.
    return host::cosType(subtype) == CosType::Name && host::atomToString(host::cosNameValue(subtype)) == "GEO";
}

bool georegisterAndName(PdflMapframe& mapframe, const String& coordSysText,
                        const geokit::MapframeRegistration& data, bool worldIsGeographic) {
    if (!mapframe.georegister(coordSysText, data, worldIsGeographic))
        return false;
    // Reached only on success; a failed registration leaves the name as it was.
    mapframe.setName(mapframe.coordSys().name());
    mapframe.setModified();
    return true;
}

// --- Construction -------------------------------------------------------------------

IsoMapframe::IsoMapframe(PdflGeoPage* page, CosObj dictionary) : TwoDMapframe(page, dictionary) {}

IsoMapframe::IsoMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts) : TwoDMapframe(page, CosObj()) {
    // The virtual georegister called from here resolves to IsoMapframe's own, even while a derived
    // class is being constructed.
    georegisterFromOpts(*this, opts);
}

IsoMapframe::IsoMapframe(const IsoMapframe& other) = default;

IsoMapframe::~IsoMapframe() = default;

// The caller owns the returned object.
geokit::Mapframe* IsoMapframe::clone() const { return new IsoMapframe(*this); }

bool IsoMapframe::georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                              bool worldIsGeographic) {
    setWorldIsGeographic(worldIsGeographic);
    setCoordSys(coordSysText);
    // An unusable system ends the call here, before points, neatline, matrix or identifier are
    // touched.
    if (errorText())
        return false;
    setModified();
    setGeoregistered(true);
    setPagePoints(data.pagePoints);
    if (coordSys().isProjected() && !worldIsGeographic) {
        // Points in projected units are tried out on a copy: if they convert to longitude and
        // latitude they are plausible, and the unconverted originals are stored. The converted
        // copy is thrown away.
        std::vector<yanal::Point> test(data.worldPoints.points());
        if (!worldToGeographic(test.data(), static_cast<int>(test.size())))
            setErrorText(toolkit::translate("The GeoRegistration points are invalid."));
        else
            setWorldPoints(data.worldPoints);
    } else {
        setWorldPoints(data.worldPoints);
    }
    if (!errorText()) {
        resolveOwnCoordSys();
        // The condition covers both tests: the crop box stands in only when the neatline is empty
        // and there is a page. Without a page the empty neatline is set.
        setNeatline(data.neatline.isEmpty() && pdfPage() ? cropBoxRing(*pdfPage()) : data.neatline);
        matrixFromRegistration(data);
    }
    // The identifier is set even when the points or the matrix failed, but not when the system
    // did.
    if (data.uuid)
        setUuid(*data.uuid);
    return !errorText();
}

// --- Readers ------------------------------------------------------------------------

void IsoMapframe::readViewportMeasure(CosObj viewport, host::PDPage page) {
    nameFrom(*this, viewport);
    const CosObj measure = host::cosDictGet(viewport, "Measure");
    if (host::cosIsNull(measure)) {
        setErrorText(toolkit::translate("The application is unable to find the measurement dictionary."));
        printError(*this);
        return;
    }
    // Nothing below makes sense without a system, so a failure ends the read here; readFormMeasure
    // goes on instead and restores the error later.
    readGcs(measure);
    if (errorText())
        return;
    const yanal::Transform matrix = viewportMatrix(viewport);
    readBounds(measure, matrix);
    readGeoPoints(measure, matrix);
    readDisplaySystem(viewport, measure);
    resolveOwnCoordSys();
    fitPageToWorld(*this, worldPoints(), pagePoints());
    readTypeData(viewport, *this);
    settleMapframeUuid(*this, page ? host::pdPageDoc(page) : host::PDDoc());
    // The setters used while reading may mark the map frame modified, as nameFrom does, so this
    // has to come after them for a map frame just read to count as unchanged.
    modified_ = false;
    printError(*this);
}

void IsoMapframe::readFormMeasure(const String& formName, CosObj form, host::PDPage page) {
    nameFrom(*this, form);
    const yanal::Transform matrix = formMatrix(formName, page);
    const CosObj measure = host::cosDictGet(form, "Measure");
    readGcs(measure);
    // The system is read once: a failure here stands however the later
    // steps end, as a second reading would set it again.
    String systemError;
    if (errorText())
        systemError = errorText();
    readBounds(measure, matrix);
    readGeoPoints(measure, matrix);
    fitPageToWorld(*this, worldPoints(), pagePoints());
    // readGeoPoints may have put its own text, such as "GPTS", in place of the system's error.
    if (!systemError.isEmpty())
        setErrorText(systemError.c_str());
    resolveOwnCoordSys();
    readDisplaySystem(form, measure);
    if (displayCoordSys() && !displayCoordSys()->error()) {
        const String wkt = displayCoordSys()->toWkt(false);
        const String resolved = resolveCoordSysText(wkt);
        // Sets the display system again only when resolving changed its WKT, ignoring case. The
        // grid name is put back in front, as in "MGRS:" plus the WKT, because setDisplayCoordSys
        // takes both in one text, the form readDisplaySystem builds.
        if (!resolved.isEmpty() && resolved.toUpper() != wkt.toUpper())
            setDisplayCoordSys(gridName().isEmpty() ? resolved : gridName() + ":" + resolved);
    }
    readTypeData(form, *this);
    settleMapframeUuid(*this, page ? host::pdPageDoc(page) : host::PDDoc());
    modified_ = false;
}

yanal::Transform IsoMapframe::viewportMatrix(CosObj viewport) {
    yanal::Transform matrix;
    std::vector<double> box;
    if (pdflkit::readNumberArray(box, host::cosDictGet(viewport, "BBox")) && box.size() == 4) {
        // Maps the unit square onto the box: [100 200 300 500] gives a = 200, d = 300, e = 100, f
        // = 200, so (0.5, 0.5) lands on (200, 350). Without four numbers the default transform is
        // returned.
        matrix.a = box[2] - box[0];
        matrix.d = box[3] - box[1];
        matrix.e = box[0];
        matrix.f = box[1];
    }
    return matrix;
}

yanal::Transform IsoMapframe::formMatrix(const String& formName, host::PDPage page) {
    // Without a page the placement is looked up in an empty content text.
    const pdflkit::DoubleMatrix placement =
        pdflkit::xobjectPlacementMatrix(page ? pdflkit::pageContentsText(page) : std::string(), formName);
    yanal::Transform matrix;
    matrix.a = placement.a;
    matrix.b = placement.b;
    matrix.c = placement.c;
    matrix.d = placement.d;
    matrix.e = placement.e;
    matrix.f = placement.f;
    return matrix;
}

void IsoMapframe::readGcs(CosObj measure) {
    const CosObj gcs = pdflkit::isCosDict(measure) ? host::cosDictGet(measure, "GCS") : CosObj();
    const CosObj wkt = pdflkit::isCosDict(gcs) ? host::cosDictGet(gcs, "WKT") : CosObj();
    const CosObj epsg = pdflkit::isCosDict(gcs) ? host::cosDictGet(gcs, "EPSG") : CosObj();
    String text;
    if (!host::cosIsNull(wkt))
        text = "ESRI::" + pdflkit::cosValueToString(wkt);
    else if (!host::cosIsNull(epsg))
        text = "EPSG:" + pdflkit::cosValueToString(epsg);
    // Happens only when both entries are missing, as either prefix alone makes the text non-empty.
    // "WKT" wins when both are there.
    if (text.isEmpty()) {
        setErrorText(toolkit::translate("The application is unable to create the coordinate reference system."));
        return;
    }
    setCoordSys(text);
}

void IsoMapframe::readBounds(CosObj measure, const yanal::Transform& matrix) {
    std::vector<double> numbers;
    yanal::Polygon ring;
    // Six numbers are three points, the fewest that enclose an area; anything less falls back to
    // the whole unit square.
    if (pdflkit::readNumberArray(numbers, ownOrStandard(measure, "Bounds")) && numbers.size() >= 6) {
        ring = pairsToPage(numbers, matrix);
    } else {
        const yanal::Transform scaled = matrix;
        // Applies the matrix in full rather than through toPage, which would skip the offsets at
        // unit scale. A box of [100 200 300 500] gives (100,200), (100,500), (300,500), (300,200).
        for (const auto& corner : {std::pair{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}})
            ring.add(scaled.a * corner.first + scaled.c * corner.second + scaled.e,
                     scaled.b * corner.first + scaled.d * corner.second + scaled.f);
    }
    // Both branches leave at least three points, so the first and last exist. The ring is closed
    // by repeating the first point unless the last already matches it within tolerance.
    const yanal::Point first = ring[0];
    const yanal::Point last = ring[ring.count() - 1];
    if (!yanal::nearlyEqual(first.x, last.x) || !yanal::nearlyEqual(first.y, last.y))
        ring.add(first);
    setNeatline(ring);
}

void IsoMapframe::readGeoPoints(CosObj measure, const yanal::Transform& matrix) {
    std::vector<double> geo;
    // Four numbers are two points, the minimum accepted here and for "LPTS".
    if (!pdflkit::readNumberArray(geo, ownOrStandard(measure, "GPTS")) || geo.size() < 4) {
        setErrorText(toolkit::translate("GPTS"));
        return;
    }
    std::vector<double> local;
    if (!pdflkit::readNumberArray(local, ownOrStandard(measure, "LPTS")) || local.size() < 4) {
        setErrorText(nullptr);
        return;
    }
    const yanal::Polygon page = pairsToPage(local, matrix);
    std::vector<yanal::Point> world;
    for (size_t i = 0; i + 1 < geo.size(); i += 2) {
        double latitude = geo[i];
        double longitude = geo[i + 1];
        clampGeoPoint(latitude, longitude);
        // "GPTS" holds latitude first, while world points are x, y: the pair 40, -75 becomes (-75,
        // 40).
        world.emplace_back(longitude, latitude);
    }
    if (coordSys().isProjected()) {
        // Only positions on the globe convert; others stay in degrees.
        std::vector<size_t> inside;
        // The points to convert are packed together and their old positions kept in inside. If the
        // second of three points has latitude 95, inside is {0, 2} and the second converted point
        // goes back to world[2], so the order still matches the page points.
        std::vector<yanal::Point> toConvert;
        for (size_t i = 0; i < world.size(); ++i) {
            const yanal::Point& p = world[i];
            if (p.x > -180.0 && p.x < 180.0 && p.y > -90.0 && p.y < 90.0) {
                inside.push_back(i);
                toConvert.push_back(p);
            }
        }
        if (!toConvert.empty() && !geographicToWorld(toConvert.data(), static_cast<int>(toConvert.size()))) {
            setErrorText(toolkit::translate("The transformation failed."));
            return;
        }
        for (size_t k = 0; k < inside.size(); ++k)
            world[inside[k]] = toConvert[k];
    }
    yanal::Polygon worldPolygon;
    for (const yanal::Point& point : world)
        worldPolygon.add(point);
    // Both lists are set together at the end, so a return above leaves the map frame's earlier
    // points alone.
    setPagePoints(page);
    setWorldPoints(worldPolygon);
}

void IsoMapframe::readDisplaySystem(CosObj frameDictionary, CosObj measure) {
    String text;
    const CosObj info = pdflkit::getInfoDict(host::CosDoc(), frameDictionary, false);
    const CosObj dcsInfo = pdflkit::isCosDict(info) ? host::cosDictGet(info, "DCS") : CosObj();
    // Builds the text as the "DS" value, a colon and the WKT; without "DS" it is the WKT alone.
    if (pdflkit::isCosDict(dcsInfo) && !host::cosIsNull(host::cosDictGet(dcsInfo, "DS")))
        text = pdflkit::cosValueToString(host::cosDictGet(dcsInfo, "DS"));
    // "PDF" stands on its own: no WKT is appended, and the display unit is not read either.
    if (text == "PDF") {
        setDisplayCoordSys(text);
        return;
    }
    if (!text.isEmpty())
        text += ":";
    const CosObj dcs = host::cosDictGet(measure, "DCS");
    if (!host::cosIsNull(dcs) && pdflkit::isCosDict(dcs))
        text += pdflkit::cosValueToString(host::cosDictGet(dcs, "WKT"));
    if (!text.isEmpty())
        setDisplayCoordSys(text);
    const CosObj units = host::cosDictGet(measure, "PDU");
    // Only the first item of the array is used, as the distance unit.
    if (host::cosType(units) == CosType::Array)
        setDisplayUnit(unitOfCode(pdflkit::arrayItemToString(units, 0)));
}

} // namespace vantorel::acrokit
