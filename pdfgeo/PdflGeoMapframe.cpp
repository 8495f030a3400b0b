/*
 * Builds a 3-D map frame from a PDF dictionary or from registration data, and records its
 * identifier in a 3-D annotation. Reading sets the coordinate system first, because the matrix and
 * the registration points are scaled by its unit; name, identifier, outline and world unit follow,
 * and the problems found on the way are gathered into one error text. Georegistration takes the
 * same pieces from its arguments and fits a matrix to the point pairs when none is given. The
 * model extents belong to neither path: they are read from the dictionary when a corner is asked
 * for.
 */
#include "pdfgeo/PdflGeoMapframe.h"

#include "geokit/MapframeOpts.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/PageContents.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/Translate.h"
#include "toolkit/VersionNumber.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;
using toolkit::translate;

// Has to stay in upper case: the entry's "Type" is upper-cased before it is compared with this
// text, so "3d geo" in a file matches too.
constexpr const char* kEncodingName = "3D GEO";

// The value under key; null when the object is no dictionary, so that a
// hostile entry reads as one with every key missing.
CosObj entryGet(CosObj dictionary, const char* key) {
    return pdflkit::isCosDict(dictionary) ? host::cosDictGet(dictionary, key) : CosObj();
}

String entryText(CosObj dictionary, const char* key) {
    return pdflkit::cosValueToString(entryGet(dictionary, key));
}

// Parsed at the first call and kept, as a function's static is built once.
const toolkit::VersionNumber& supportedVersion() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("1.0");
    return version;
}

// Whether a "Version" number names the supported version: printed as the
// writers print it, then compared part by part. A number that prints in
// exponent form (1e+20) is no dotted version, though its leading digit
// alone would read as one.
bool isSupportedVersion(double number) {
    char text[64];
    // Sixteen significant digits hide binary rounding: 1.1 prints as "1.1", where seventeen would
    // give "1.1000000000000001" and so another second part. The longest result, with sign, point
    // and exponent, is well below 64 characters.
    std::snprintf(text, sizeof text, "%.16g", number);
    if (!std::isfinite(number) || std::strchr(text, 'e'))
        return false;
    return toolkit::VersionNumber::parse(text) == supportedVersion();
}

// The empty box is inverted, with its least corner at plus infinity and its greatest at minus
// infinity, so it cannot be mistaken for extents read from an entry, which have to be finite.
yanal::Point emptyMinimum() {
    const double inf = std::numeric_limits<double>::infinity();
    return yanal::Point(inf, inf, inf);
}

yanal::Point emptyMaximum() {
    const double inf = std::numeric_limits<double>::infinity();
    return yanal::Point(-inf, -inf, -inf);
}

bool isFinitePoint(const yanal::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The points count as one only when all three axes agree within the tolerance. A flat box from (0,
// 0, 0) to (10, 10, 0) therefore still has two distinct corners. NaN compares false here, so
// callers test for finite values first.
bool nearlySamePoint(const yanal::Point& p, const yanal::Point& q) {
    return std::fabs(p.x - q.x) <= 0.0001 && std::fabs(p.y - q.y) <= 0.0001 && std::fabs(p.z - q.z) <= 0.0001;
}

// The annotation's rectangle [x0 y0 x1 y1] as the ring of its corners;
// false unless it holds exactly four numbers.
bool rectRing(CosObj annotation, yanal::Polygon& ring) {
    std::vector<double> rect;
    if (!pdflkit::readNumberArray(rect, host::cosDictGet(annotation, "Rect")) || rect.size() != 4)
        return false;
    // The corners run around the rectangle and the first is not repeated: [0 0 10 20] gives (0,0),
    // (0,20), (10,20), (10,0).
    ring.add(rect[0], rect[1]);
    ring.add(rect[0], rect[3]);
    ring.add(rect[2], rect[3]);
    ring.add(rect[2], rect[1]);
    return true;
}

// A null document does not count as clean, so a map frame read without a page leaves its
// annotation unmarked.
bool documentIsClean(host::PDDoc doc) { return doc && !(host::pdDocFlags(doc) & host::DocNeedsSave); }

// An entry that lacked its identifier on a clean document also names the
// map frame in its annotation, in the dashed form, and the document stays
// clean.
void markAnnotation(const PdflGeoMapframe& mapframe, host::PDDoc doc, CosObj annotation) {
    const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
    CosObj info = host::cosDictGet(annotation, pdflkit::kInfoKey);
    // An info value of another type is replaced by a new dictionary, because the identifier needs
    // one to be stored in.
    if (!pdflkit::isCosDict(info)) {
        info = host::cosNewDict(cosDoc, false, 1);
        host::cosDictPut(annotation, pdflkit::kInfoKey, info);
    }
    // An identifier already present is kept, unlike in linkAnnotToMapframe, which overwrites it.
    if (!host::cosDictKnown(info, "MF"))
        host::cosDictPut(info, "MF", pdflkit::newCosString(mapframe.uuid().text(0), cosDoc));
    // Allowed only because the caller found the document clean beforehand; on a document with
    // unsaved changes this would drop the mark of those changes as well.
    host::pdDocClearFlags(doc, host::DocNeedsSave);
}

} // namespace

// --- Construction -------------------------------------------------------------------

PdflGeoMapframe::PdflGeoMapframe(PdflGeoPage* page, CosObj entry)
    : PdflMapframe(page, entry), extentsMin_(emptyMinimum()), extentsMax_(emptyMaximum()) {
    // Without a page the host page is null, and readGeoDict then settles the identifier with a
    // null document.
    readGeoDict(entry, page ? page->hostPage() : host::PDPage());
}

PdflGeoMapframe::PdflGeoMapframe(PdflGeoPage* page, const geokit::MapframeOpts& opts)
    : PdflMapframe(page, CosObj()), extentsMin_(emptyMinimum()), extentsMax_(emptyMaximum()) {
    // The options' neatline goes unused: the annotation's rectangle gives a
    // 3-D map frame its outline.
    georegisterFromOpts(*this, opts);
}

PdflGeoMapframe::PdflGeoMapframe(const PdflGeoMapframe& other) = default;

PdflGeoMapframe::~PdflGeoMapframe() = default;

geokit::Mapframe* PdflGeoMapframe::clone() const { return new PdflGeoMapframe(*this); }

// --- Reading ------------------------------------------------------------------------

void PdflGeoMapframe::readGeoDict(CosObj entry, host::PDPage page) {
    // Every problem is collected, in this order, into one text.
    String messages;
    const CosObj version = entryGet(entry, "Version");
    double versionNumber = 0;
    const bool isNumber =
        host::cosType(version) == CosType::Integer || host::cosType(version) == CosType::Real;
    // Only a number counts as a version. The string "1.0" takes the other branch and is reported
    // as missing.
    if (isNumber && pdflkit::readCosNumber(versionNumber, version)) {
        if (!isSupportedVersion(versionNumber))
            messages += translate("There is an invalid version. ");
    } else {
        // Assigns where the later checks append, which loses nothing as long as this check comes
        // first; the text of a check placed above it would be wiped.
        messages = translate("The application is missing version information. ");
    }

    const String typeText = entryText(entry, "Type");
    if (typeText.isEmpty())
        messages += translate("There is missing type information. ");
    else if (typeText.toUpper() != kEncodingName)
        messages += translate("The type was invalid. ");

    // Has to come before the matrix and the registration points, whose unit conversion asks for
    // the coordinate system set here.
    const String wkt = entryText(entry, "WKT");
    if (wkt.isEmpty())
        messages += translate("There is a missing WKT. ");
    else
        setCoordSys(wkt);

    // Only an absent matrix is reported through the collected text; a malformed one gets its error
    // text inside readCtm.
    const CosObj ctm = entryGet(entry, "CTM");
    if (!host::cosIsNull(ctm))
        readCtm(ctm);
    else
        messages += translate("There is a missing CTM. ");

    // Missing registration points are no error: both point lists are then set empty and no message
    // is added.
    readRegistration(entry);

    if (!host::cosIsNull(entryGet(entry, "Display")))
        setDisplayCoordSys(entryText(entry, "Display"));

    const String description = entryText(entry, "Description");
    setName(description.isEmpty() ? coordSys().name() : description);
    setModified();

    const host::PDDoc doc = page ? host::pdPageDoc(page) : host::PDDoc();
    // Settled before the annotation is looked at, because markAnnotation writes the identifier
    // chosen here. An entry that is no dictionary skips the step.
    const bool lackedIdentifier = pdflkit::isCosDict(entry) && settleMapframeUuid(*this, doc).missing;

    const CosObj info = entryGet(entry, pdflkit::kInfoKey);
    // With an info value that is no dictionary this simply becomes null, and the chain below
    // reports the outer problem alone.
    const CosObj annotation = entryGet(info, "Annot");
    if (!pdflkit::isCosDict(info)) {
        messages += translate("There is a missing or invalid Information Dictionary. ");
    } else if (!pdflkit::isCosDict(annotation)) {
        messages += translate("There is a missing or invalid annotation. ");
    } else {
        if (lackedIdentifier && documentIsClean(doc))
            markAnnotation(*this, doc, annotation);
        yanal::Polygon ring;
        if (rectRing(annotation, ring))
            setOutline(ring);
        else
            messages += translate("There is a missing or invalid bounding rectangle. ");
        // Only the presence of the key is tested, not the type of its value.
        if (!host::cosDictKnown(annotation, "3DD"))
            messages += translate("There is an invalid Annotation. ");
    }

    setIs3D(true);
    // A geographic system measures x and y as angles, so the world unit is that of the heights and
    // defaults to metres. Another system lends its own linear unit, and without a definition the
    // unit stays as it was.
    if (coordSys().isGeographic()) {
        const CosObj units = entryGet(entry, "Elevation Units");
        setWorldUnit(host::cosIsNull(units) ? toolkit::Unit::meter()
                                            : unitOfCode(pdflkit::cosValueToString(units)));
    } else if (coordSys().def()) {
        setWorldUnit(coordSys().def()->unit);
    }

    // An empty text is not set, so that an error left by readCtm survives when no other problem
    // was found.
    if (!messages.isEmpty())
        setErrorText(messages.c_str());
    type_.encoding = kEncodingName;
    if (pdflkit::isCosDict(entry))
        readTypeData(entry, *this);
}

void PdflGeoMapframe::readCtm(CosObj ctm) {
    // The entry holds the matrix in metres; the world is in the system's
    // linear unit.
    double divisor = 1.0;
    // The factor is metres per unit. With feet at 0.3048 an entry value of 3.048 becomes 10. A
    // geographic system, a missing definition or a factor that is not positive keeps the divisor
    // at 1, which also rules out a division by zero.
    if (!coordSys().isGeographic() && coordSys().def() && coordSys().def()->unit.factor() > 0)
        divisor = coordSys().def()->unit.factor();
    std::vector<double> numbers;
    // A wrong count leaves the current matrix untouched.
    if (!pdflkit::readNumberArray(numbers, ctm) || numbers.size() != 12) {
        setErrorText(translate("The application is unable to load CTM."));
        return;
    }
    for (double& number : numbers)
        number /= divisor;
    yanal::Transform matrix;
    // The order of these addresses is the order of the numbers in the entry; changing it would
    // assign coefficients to the wrong fields.
    double* fields[] = {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f,
                        &matrix.g, &matrix.h, &matrix.i, &matrix.j, &matrix.k, &matrix.l};
    for (size_t n = 0; n < 12; ++n)
        *fields[n] = numbers[n];
    if (setMatrix(matrix, matrixErrorText()))
        setModified();
}

void PdflGeoMapframe::readRegistration(CosObj entry) {
    const bool geographic = coordSys().isGeographic();
    const double unitFactor = registrationUnitFactor(coordSys());
    yanal::Polygon pagePoints;
    yanal::Polygon worldPoints;
    const CosObj registration = entryGet(entry, "Registration");
    if (host::cosType(registration) == CosType::Array) {
        for (size_t n = 0, count = host::cosArrayLength(registration); n < count; ++n) {
            // An item short of six numbers has no point to give.
            std::vector<double> item;
            // Skipping the whole item keeps the two lists paired, so that equal indexes still name
            // the same point on the page and in the world. Numbers after the sixth are ignored.
            if (!pdflkit::readNumberArray(item, host::cosArrayGet(registration, n)) || item.size() < 6)
                continue;
            pagePoints.add(yanal::Point(item[0], item[1], item[2]));
            // With a factor of 0.3048, the item [1 2 3 304.8 609.6 30.48] gives page point (1, 2,
            // 3) and world point (1000, 2000, 100). In a geographic system the third world value
            // is a height and is not divided.
            worldPoints.add(yanal::Point(item[3] / unitFactor, item[4] / unitFactor,
                                         geographic ? item[5] : item[5] / unitFactor));
        }
    }
    setWorldPoints(worldPoints);
    setPagePoints(pagePoints);
}

// --- Georegistration ----------------------------------------------------------------

bool PdflGeoMapframe::georegister(const String& coordSysText, const geokit::MapframeRegistration& data,
                                  bool worldIsGeographic) {
    setWorldIsGeographic(worldIsGeographic);
    // The save writes the entry again; a failed registration leaves the
    // map frame invalid, and the save leaves its entry as it was.
    setGeoregistered(true);
    String messages;
    if (coordSysText.isEmpty())
        messages += translate("There is a missing WKT. ");
    else
        setCoordSys(coordSysText);

    bool failed = false;
    const size_t pageCount = data.pagePoints.points().size();
    const size_t worldCount = data.worldPoints.points().size();
    // A given matrix waives the minimum of four pairs but not the equal counts tested next. Three
    // page and three world points fail only without a matrix; four against five fail either way.
    if (!data.pageToWorld && (pageCount < 4 || worldCount < 4)) {
        messages += translate("There were not enough registration points. ");
        failed = true;
    }
    if (pageCount != worldCount) {
        messages += translate("There was a registration point mismatch. ");
        failed = true;
    }
    // On failure the earlier points stay in place and no fit is tried. The fit reads the points
    // back from the map frame, so both setters have to run before it.
    if (!failed) {
        setPagePoints(data.pagePoints);
        setWorldPoints(data.worldPoints);
        if (!data.pageToWorld)
            fitPageToWorld(*this, worldPoints(), pagePoints());
    }
    // A singular matrix leaves its text as the map frame's error, which is
    // collected below.
    if (data.pageToWorld)
        setMatrix(*data.pageToWorld, translate("CTM error. "));

    resolveOwnCoordSys();
    if (data.uuid)
        setUuid(*data.uuid);
    // Joined before setErrorText replaces the stored text, so any error already on the map frame
    // also turns the result to false.
    if (errorText())
        messages += errorText();
    if (!messages.isEmpty())
        setErrorText(messages.c_str());
    type_.encoding = kEncodingName;
    setIs3D(true);
    return messages.isEmpty();
}

// --- Extents ------------------------------------------------------------------------

void PdflGeoMapframe::loadExtents() const {
    if (extentsCached_)
        return;
    // Reset first, so that each early return below leaves the empty box instead of the corners of
    // an earlier query.
    extentsMin_ = emptyMinimum();
    extentsMax_ = emptyMaximum();
    const CosObj dictionary = this->dictionary();
    if (!pdflkit::isCosDict(dictionary) || !host::cosDictKnown(dictionary, "Extents")) {
        // Only the absence of the extents is remembered; later queries then return at once.
        extentsCached_ = true;
        return;
    }
    // Read afresh at every query: the entry may change under the map frame.
    std::vector<double> numbers;
    if (!pdflkit::readNumberArray(numbers, host::cosDictGet(dictionary, "Extents")) || numbers.size() < 6)
        return;
    const yanal::Point least(numbers[0], numbers[1], numbers[2]);
    const yanal::Point greatest(numbers[3], numbers[4], numbers[5]);
    // Finite corners are required before the distance test, and corners that coincide on all three
    // axes are treated as no extents.
    if (!isFinitePoint(least) || !isFinitePoint(greatest) || nearlySamePoint(least, greatest))
        return;
    extentsMin_ = least;
    extentsMax_ = greatest;
}

yanal::Point PdflGeoMapframe::topLeft() const {
    loadExtents();
    return extentsMin_;
}

yanal::Point PdflGeoMapframe::bottomRight() const {
    loadExtents();
    return extentsMax_;
}

// --- Linking ------------------------------------------------------------------------

bool linkAnnotToMapframe(const toolkit::Uuid& mapframeId, host::PDDoc doc, CosObj annotation) {
    const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
    const String dashless = mapframeId.text(1);
    const CosObj info = pdflkit::getDocInfoDict(doc, annotation, true);
    // Without a usable info record the identifier still goes into "NM". The value under "MF" is
    // replaced, so an annotation given up by an invalid map frame names the new one afterwards.
    if (pdflkit::isCosDict(info))
        host::cosDictPut(info, "MF", pdflkit::newCosString(dashless, cosDoc));
    host::cosDictPut(annotation, "NM", pdflkit::newCosString(dashless, cosDoc));
    return true;
}

} // namespace vantorel::acrokit
