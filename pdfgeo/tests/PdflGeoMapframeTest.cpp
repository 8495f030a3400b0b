/*
 * Checks the 3-D map frames that a page reads from its "PXRW:GEO" array, and those it makes from
 * options. Most tests describe entries as Entry values, let writeEntries put them into a base PDF
 * and save it, and load the result through Reopened, so the reader sees what a real file holds.
 * The page lists only entries without errors, so tests of bad entries build a PdflGeoMapframe
 * directly on the stored dictionary. Whether the document has unsaved changes when it is loaded
 * matters too, because reading an entry may write a missing identifier back. The WKT of the
 * coordinate systems comes from projinfo at run time.
 */
#include "pdfgeo/PdflGeoMapframe.h"

#include "geokit/MapframeOpts.h"
#include "host/FileSys.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/MapframeProviders.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
namespace support = vantorel::testing;
using acrokit::PdflGeoDoc;
using acrokit::PdflGeoDocOpts;
using acrokit::PdflGeoMapframe;
using acrokit::PdflGeoPage;
using host::CosDoc;
using host::CosObj;
using host::CosType;
using host::PDDoc;
using toolkit::String;
using toolkit::Uuid;

// The twelve numbers are the members a to l in that order. On the page plane they scale by 2 and
// shift by 500000 and 4000000, so the page point (10, 20) becomes (500020, 4000040).
const std::vector<double> kCtm = {2, 0, 0, 2, 500000, 4000000, 0, 0, 0, 0, 1, 0};
// The form without hyphens, 32 digits long; the same identifier can also be written with hyphens
// in 36 characters.
constexpr const char* kIdentifier = "0123456789ABCDEF0123456789ABCDEF";

// The OGC WKT of an EPSG system, as PROJ writes it.
std::string wktOf(const std::string& code) {
    // Neither check here is fatal, so without projinfo the returned text is of no use and the
    // tests that take it fail further on as well.
    EXPECT_TRUE(support::toolAvailable("projinfo")) << support::missingTool("projinfo");
    const support::CommandResult result = support::runCommand("projinfo -q -o WKT1_GDAL " + support::shellQuoted(code));
    EXPECT_TRUE(result.ok()) << code;
    return result.output;
}

const std::string& utm33() {
    // The local static runs projinfo once per process, although every Entry built asks for this
    // text.
    static const std::string wkt = wktOf("EPSG:32633");
    return wkt;
}

// One "PXRW:GEO" entry as the test writes it; every field can be left out.
struct Entry {
    // The defaults together make a valid entry, so each test changes only what it is about. An
    // empty string, an empty optional or an empty list means that the key is not written at all.
    std::optional<double> version = 1;
    bool versionAsReal = false;
    std::string type = "3D GEO";
    std::string wkt = utm33();
    std::optional<std::vector<double>> ctm = kCtm;
    // Each item holds six numbers: x, y and z on the page, then x, y and z in the world.
    std::vector<std::vector<double>> registration;
    std::optional<std::vector<double>> extents;
    std::string description = "Quarry model";
    std::string elevationUnits;
    // Switching this off also drops the identifier and the annotation, which live inside the info
    // dictionary; the next flag drops the annotation alone.
    bool withInfo = true;
    bool withAnnotation = true;
    std::string uuid = kIdentifier;
    // The page's 3-D annotation unless replaced by one built here.
    std::optional<std::vector<double>> otherAnnotationRect;
};

// A page with one 3-D annotation (object 4) whose "3DD" is object 5.
std::string writeBasePdf(const support::TempFolder& folder) {
    return pdfgeo_test::writePdf(
        folder, "base.pdf",
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
         "<< /Type /Annot /Subtype /3D /Rect [100 200 300 400] /3DD 5 0 R >>",
         pdfgeo_test::streamObject("/Type /3D /Subtype /U3D", "U3D")});
}

// The path handle is needed only while opening and is released at once. The document stays open,
// and the caller has to close it.
PDDoc openPdf(const std::string& path) {
    host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
    PDDoc doc = host::pdDocOpen(hostPath);
    host::defaultFileSys().releasePath(hostPath);
    return doc;
}

void savePdf(PDDoc doc, const std::string& path) {
    host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
    host::pdDocSave(doc, hostPath);
    host::defaultFileSys().releasePath(hostPath);
}

// Each value is written as a real, including whole numbers.
CosObj numbers(CosDoc cos, const std::vector<double>& values) {
    CosObj array = host::cosNewArray(cos, false, values.size());
    for (double value : values)
        host::cosArrayAppend(array, pdflkit::newCosReal(cos, value));
    return array;
}

// The page is acquired only to reach its dictionary and is released before returning, so callers
// have nothing to give back. The dictionary belongs to the document and must not be used once that
// is closed.
CosObj pageDictOf(PDDoc doc) {
    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const CosObj dict = host::pdPageCosObj(page);
    host::pdPageRelease(page);
    return dict;
}

// The index 0 fits the base PDF, whose page has exactly one annotation.
CosObj annotationOf(PDDoc doc) { return host::cosArrayGet(host::cosDictGet(pageDictOf(doc), "Annots"), 0); }

CosObj writeEntry(CosDoc cos, CosObj annotation, const Entry& entry) {
    CosObj dict = host::cosNewDict(cos, false);
    auto putText = [&](const char* key, const std::string& text) {
        if (!text.empty())
            host::cosDictPut(dict, key, pdflkit::newCosString(text, cos));
    };
    // The integer form cuts off fractions and cannot hold large values: 1.5 would be stored as 1,
    // and 1e20 does not fit into 64 bits. Cases with such versions therefore have to set
    // versionAsReal.
    if (entry.version)
        host::cosDictPut(dict, "Version",
                         entry.versionAsReal ? pdflkit::newCosReal(cos, *entry.version)
                                             : host::cosNewInteger(cos, false, static_cast<int64_t>(*entry.version)));
    putText("Type", entry.type);
    putText("WKT", entry.wkt);
    putText("Description", entry.description);
    putText("Elevation Units", entry.elevationUnits);
    if (entry.ctm)
        host::cosDictPut(dict, "CTM", numbers(cos, *entry.ctm));
    if (!entry.registration.empty()) {
        CosObj points = host::cosNewArray(cos, false);
        for (const auto& point : entry.registration)
            host::cosArrayAppend(points, numbers(cos, point));
        host::cosDictPut(dict, "Registration", points);
    }
    if (entry.extents)
        host::cosDictPut(dict, "Extents", numbers(cos, *entry.extents));
    if (entry.withInfo) {
        CosObj info = host::cosNewDict(cos, false);
        if (!entry.uuid.empty())
            host::cosDictPut(info, "UUID", pdflkit::newCosString(entry.uuid, cos));
        if (entry.otherAnnotationRect) {
            // Carries a "Subtype" and a "Rect" but no "3DD", and it is not added to the page's
            // "Annots", so it is reachable only through this entry.
            CosObj other = host::cosNewDict(cos, true);
            host::cosDictPut(other, "Subtype", host::cosNewName(cos, false, host::atomFromString("3D")));
            host::cosDictPut(other, "Rect", numbers(cos, *entry.otherAnnotationRect));
            // The parameter is a copy of the handle, so the replacement affects this entry only.
            annotation = other;
        }
        if (entry.withAnnotation)
            host::cosDictPut(info, "Annot", annotation);
        host::cosDictPut(dict, pdflkit::kInfoKey, info);
    }
    return dict;
}

// Writes the entries into the page of the base PDF through the host, saves
// the result and answers its path.
std::string writeEntries(const support::TempFolder& folder, const std::vector<Entry>& entries,
                         const std::function<void(PDDoc)>& more = nullptr) {
    PDDoc doc = openPdf(writeBasePdf(folder));
    const CosDoc cos = host::pdDocCosDoc(doc);
    // Written even when there are no entries, so an empty list gives a page with an empty array
    // rather than one without the key.
    CosObj array = host::cosNewArray(cos, false);
    for (const Entry& entry : entries)
        host::cosArrayAppend(array, writeEntry(cos, annotationOf(doc), entry));
    host::cosDictPut(pageDictOf(doc), "PXRW:GEO", array);
    // Runs after the entries are in place and before the save, so the callback can change them or
    // the annotation and still have it stored.
    if (more)
        more(doc);
    const std::string path = folder.pathOf("entries.pdf");
    savePdf(doc, path);
    host::pdDocClose(doc);
    return path;
}

// The saved PDF opened again through the host and bound to a geo document.
class Reopened {
public:
    explicit Reopened(const std::string& path, bool dirty = false) : doc_(openPdf(path)) {
        // The flag has to be set before the geo document is created, because that is when the
        // entries are read and missing identifiers would be written.
        if (dirty)
            host::pdDocSetFlags(doc_, host::DocNeedsSave);
        geoDoc_ = std::make_unique<PdflGeoDoc>(PdflGeoDocOpts(doc_));
    }
    ~Reopened() {
        // The geo document works on the host document, so it has to go first. Left to the members'
        // own destruction, it would still exist when the host document is closed.
        geoDoc_.reset();
        host::pdDocClose(doc_);
    }
    PDDoc doc() const { return doc_; }
    PdflGeoPage& page() const { return *static_cast<PdflGeoPage*>(geoDoc_->page(0)); }
    // Reads from the open host document and not from the file, so anything the loading wrote into
    // the entry is visible here.
    CosObj entry(size_t index) const {
        return host::cosArrayGet(host::cosDictGet(pageDictOf(doc_), "PXRW:GEO"), index);
    }

private:
    PDDoc doc_;
    std::unique_ptr<PdflGeoDoc> geoDoc_;
};

// Answers an empty string both when there is no info dictionary and when the key is missing, so a
// test can use it to show that nothing was written.
std::string infoText(CosObj dict, const char* key) {
    const CosObj info = pdflkit::getInfoDict(CosDoc(), dict, false);
    if (host::cosType(info) != CosType::Dict)
        return std::string();
    return pdflkit::cosValueToString(host::cosDictGet(info, key)).c_str();
}

// --- A valid entry ---------------------------------------------------------------------

TEST(PdflGeoMapframe, ValidEntryBecomesThreeDMapframeOfThePage) {
    const support::TempFolder folder("geo3d-valid");
    Entry entry;
    // The first three numbers are the least x, y and z, the last three the greatest.
    entry.extents = std::vector<double>{0, 0, 0, 10, 10, 5};
    const Reopened reopened(writeEntries(folder, {entry}));
    PdflGeoPage& page = reopened.page();
    ASSERT_EQ(page.mapframeCount(), 1u);
    // A cast to a reference throws when the object is of another type, so no null check is needed
    // afterwards.
    const auto& mapframe = dynamic_cast<const PdflGeoMapframe&>(page.mapframe(0));

    EXPECT_EQ(mapframe.errorText(), nullptr);
    EXPECT_EQ(mapframe.kind(), acrokit::kOwnGeoKind);
    EXPECT_TRUE(mapframe.is3D());
    EXPECT_EQ(mapframe.type().encoding, "3D GEO");
    EXPECT_EQ(mapframe.name(), "Quarry model");
    EXPECT_EQ(mapframe.uuid(), Uuid(kIdentifier, true));
    EXPECT_EQ(mapframe.worldUnit(), toolkit::Unit::meter());
    EXPECT_EQ(mapframe.coordSys().name(), "WGS 84 / UTM zone 33N");

    const yanal::Transform& m = mapframe.pageToWorldTransform();
    const std::vector<double> read = {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h, m.i, m.j, m.k, m.l};
    EXPECT_EQ(read, kCtm);
    // The inverse of the default matrix halves and shifts back: -500000 / 2 is -250000 and
    // -4000000 / 2 is -2000000.
    const yanal::Point back = yanal::Point(mapframe.worldToPageTransform().e, mapframe.worldToPageTransform().f);
    EXPECT_DOUBLE_EQ(back.x, -250000.0);
    EXPECT_DOUBLE_EQ(back.y, -2000000.0);

    const std::vector<yanal::Point> ring = mapframe.outline().points();
    ASSERT_EQ(ring.size(), 4u);
    // The outline comes from the annotation's "Rect", [100 200 300 400]. The ring starts at the
    // lower left corner, goes up first and does not repeat its first point.
    const double expected[4][2] = {{100, 200}, {100, 400}, {300, 400}, {300, 200}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ring[i].x, expected[i][0]) << i;
        EXPECT_EQ(ring[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(page.mapframeAtPoint(200, 300), &mapframe);
    EXPECT_EQ(page.mapframeAtPoint(50, 300), nullptr);

    // The least corner is called topLeft and the greatest bottomRight, whatever the direction of
    // the y axis.
    EXPECT_EQ(mapframe.topLeft().z, 0.0);
    EXPECT_EQ(mapframe.bottomRight().x, 10.0);
    EXPECT_EQ(mapframe.bottomRight().y, 10.0);
    EXPECT_EQ(mapframe.bottomRight().z, 5.0);
}

// --- Reading errors and edge cases -----------------------------------------------------

struct EntryCase {
    const char* label;
    std::function<void(Entry&)> change;
    const char* errorText;  // null: valid
};

TEST(PdflGeoMapframe, EntryErrorsAreCollectedInOrder) {
    // The messages are joined in a fixed order: version, type, WKT, CTM, info dictionary,
    // annotation. Each one ends with a space, which the comparison includes, except for the
    // message about a CTM that cannot be loaded.
    const std::vector<EntryCase> cases = {
        {"valid", [](Entry&) {}, nullptr},
        {"version 1.0, lower-case type",
         [](Entry& e) {
             // A version stored as the real 1.0 equals the integer 1, and the type is compared
             // without regard to case.
             e.versionAsReal = true;
             e.type = "3d geo";
         },
         nullptr},
        {"version 1.5",
         [](Entry& e) {
             e.version = 1.5;
             e.versionAsReal = true;
         },
         "There is an invalid version. "},
        {"version 1e20, printed in exponent form",
         [](Entry& e) {
             e.version = 1e20;
             e.versionAsReal = true;
         },
         "There is an invalid version. "},
        {"other type", [](Entry& e) { e.type = "2D GEO"; }, "The type was invalid. "},
        {"nothing but a CTM",
         [](Entry& e) {
             e.version.reset();
             e.type.clear();
             e.wkt.clear();
         },
         "The application is missing version information. There is missing type information. "
         "There is a missing WKT. "},
        {"everything missing",
         [](Entry& e) {
             e.version.reset();
             e.type.clear();
             e.wkt.clear();
             e.ctm.reset();
             e.withInfo = false;
         },
         "The application is missing version information. There is missing type information. "
         "There is a missing WKT. There is a missing CTM. There is a missing or invalid Information "
         "Dictionary. "},
        {"no annotation", [](Entry& e) { e.withAnnotation = false; }, "There is a missing or invalid annotation. "},
        {"annotation with a short Rect and no 3DD",
         [](Entry& e) { e.otherAnnotationRect = std::vector<double>{1, 2, 3}; },
         "There is a missing or invalid bounding rectangle. There is an invalid Annotation. "},
        {"CTM of 11 numbers",
         [](Entry& e) { e.ctm = std::vector<double>(kCtm.begin(), kCtm.end() - 1); },
         "The application is unable to load CTM."},
        {"CTM of 11 numbers and a bad version",
         [](Entry& e) {
             // A CTM of the wrong length is reported only when nothing else is wrong. Here the bad
             // version is already an error, so its message stands alone.
             e.ctm = std::vector<double>(kCtm.begin(), kCtm.end() - 1);
             e.version = 2;
         },
         "There is an invalid version. "},
        {"singular CTM", [](Entry& e) { e.ctm = std::vector<double>(12, 0.0); }, acrokit::matrixErrorText()},
        {"infinite CTM after unit division",
         [](Entry& e) {
             // This system is in US survey feet, so the matrix is divided by about 0.3048. 1e308
             // becomes about 3.3e308, more than a double can hold, and the values turn infinite.
             e.wkt = wktOf("EPSG:2229");
             e.ctm = std::vector<double>(12, 1e308);
         },
         acrokit::matrixErrorText()},
    };
    const support::TempFolder folder("geo3d-errors");
    std::vector<Entry> entries;
    for (const EntryCase& c : cases) {
        Entry entry;
        // Starts from a valid entry each time, so a case shows the effect of its own change and of
        // no earlier one.
        c.change(entry);
        entries.push_back(entry);
    }
    // A document with unsaved changes: nothing is written into the entries.
    const Reopened reopened(writeEntries(folder, entries), true);
    // The page keeps the valid ones only, and loads despite the rest.
    EXPECT_EQ(reopened.page().mapframeCount(), 2u);
    // The index of a case is also the index of its entry in the stored array, since the page's own
    // list has gaps where entries failed.
    for (size_t i = 0; i < cases.size(); ++i) {
        const PdflGeoMapframe mapframe(&reopened.page(), reopened.entry(i));
        if (cases[i].errorText)
            EXPECT_STREQ(mapframe.errorText(), cases[i].errorText) << cases[i].label;
        else
            EXPECT_EQ(mapframe.errorText(), nullptr) << cases[i].label << ": " << mapframe.errorText();
        // Even an entry with a wrong or missing type counts as 3-D and reports the fixed encoding
        // rather than the text it was given.
        EXPECT_TRUE(mapframe.is3D()) << cases[i].label;
        EXPECT_EQ(mapframe.type().encoding, "3D GEO") << cases[i].label;
    }
}

TEST(PdflGeoMapframe, ExtentsAreReadOrLeftEmpty) {
    struct ExtentsCase {
        std::optional<std::vector<double>> extents;
        bool empty;
    };
    // A box counts as empty when it is missing, short or has almost no size: 1 to 1.00005 is still
    // too small. In the last case the width overflows, as 1e308 minus -1e308 is infinite, but the
    // box has to be kept.
    const std::vector<ExtentsCase> cases = {
        {std::nullopt, true},
        {std::vector<double>{0, 0, 0, 0, 0, 0}, true},
        {std::vector<double>{1, 1, 1, 1.00005, 1, 1}, true},
        {std::vector<double>{0, 0, 0, 10, 10, 5}, false},
        {std::vector<double>{0, 0, 0, 10, 10}, true},
        {std::vector<double>{-1e308, 0, 0, 1e308, 1e308, 5}, false},
    };
    const support::TempFolder folder("geo3d-extents");
    std::vector<Entry> entries;
    for (const ExtentsCase& c : cases) {
        Entry entry;
        entry.extents = c.extents;
        entries.push_back(entry);
    }
    const Reopened reopened(writeEntries(folder, entries));
    for (size_t i = 0; i < cases.size(); ++i) {
        const PdflGeoMapframe mapframe(&reopened.page(), reopened.entry(i));
        const yanal::Point least = mapframe.topLeft();
        const yanal::Point greatest = mapframe.bottomRight();
        if (cases[i].empty) {
            // An empty box is turned inside out, with its least corner at plus infinity and its
            // greatest at minus infinity, so it cannot be mistaken for a real one.
            EXPECT_TRUE(std::isinf(least.x) && least.x > 0 && std::isinf(least.z)) << i;
            EXPECT_TRUE(std::isinf(greatest.y) && greatest.y < 0) << i;
        } else {
            // Both boxes with content share a least y of 0 and a greatest z of 5, which is why
            // those two values are written as constants.
            EXPECT_EQ(least.x, cases[i].extents->at(0)) << i;
            EXPECT_EQ(least.y, 0.0) << i;
            EXPECT_EQ(greatest.x, cases[i].extents->at(3)) << i;
            EXPECT_EQ(greatest.z, 5.0) << i;
        }
    }
}

// --- Units ----------------------------------------------------------------------------

TEST(PdflGeoMapframe, RegistrationAndMatrixFollowTheSystemsUnit) {
    const support::TempFolder folder("geo3d-units");
    Entry feet;
    feet.wkt = wktOf("EPSG:2229");
    // World values are stored in metres. One US survey foot is about 0.3048006096 m, so
    // 304.8006096 becomes 1000 and 609.6012192 becomes 2000.
    feet.registration = {{1, 2, 3, 304.8006096, 609.6012192, 10}, {4, 5, 6, 0, 0, 0}, {7, 8}};
    Entry grads;
    grads.wkt = wktOf("EPSG:4807");
    // Here the matrix already is in the units of the system, as it has to come through unchanged
    // for an angular one.
    grads.ctm = std::vector<double>{0.001, 0, 0, 0.001, 2, 50, 0, 0, 0, 0, 1, 0};
    // Angles are stored in degrees. A right angle is 100 grads, so 90 becomes 100 and 45 becomes
    // 50.
    grads.registration = {{1, 2, 3, 90, 45, 10}};
    grads.elevationUnits = "ft";
    Entry degrees;
    degrees.wkt = wktOf("EPSG:4326");
    // The same matrix and points as for grads, so any difference between the two frames comes from
    // the system's unit and the elevation unit alone.
    degrees.ctm = grads.ctm;
    degrees.registration = grads.registration;
    const Reopened reopened(writeEntries(folder, {feet, grads, degrees}));

    const PdflGeoMapframe inFeet(&reopened.page(), reopened.entry(0));
    ASSERT_EQ(inFeet.errorText(), nullptr) << inFeet.errorText();
    // The short item gives no point.
    ASSERT_EQ(inFeet.worldPoints().points().size(), 2u);
    // Page and world points have to stay in step: dropping the short item on one side only would
    // pair the wrong points.
    ASSERT_EQ(inFeet.pagePoints().points().size(), 2u);
    const yanal::Point world = inFeet.worldPoints().points()[0];
    EXPECT_NEAR(world.x, 1000.0, 1e-6);
    EXPECT_NEAR(world.y, 2000.0, 1e-6);
    // The height is converted along with x and y in a projected system: 10 / 0.3048006096 is about
    // 32.808333.
    EXPECT_NEAR(world.z, 32.808333, 1e-6);
    // Page coordinates have no world unit and stay as written.
    EXPECT_EQ(inFeet.pagePoints().points()[0].z, 3.0);
    EXPECT_EQ(inFeet.worldUnit(), toolkit::Unit::usSurveyFoot());
    // The matrix is written in metres.
    EXPECT_NEAR(inFeet.pageToWorldTransform().e, 500000.0 / 0.304800609601219, 1e-6);
    // The scale is divided as well as the shift: 2 metres per page unit become about 6.56 feet.
    EXPECT_NEAR(inFeet.pageToWorldTransform().a, 2.0 / 0.304800609601219, 1e-9);

    const PdflGeoMapframe inGrads(&reopened.page(), reopened.entry(1));
    ASSERT_EQ(inGrads.errorText(), nullptr) << inGrads.errorText();
    const yanal::Point angle = inGrads.worldPoints().points()[0];
    EXPECT_NEAR(angle.x, 100.0, 1e-9);
    EXPECT_NEAR(angle.y, 50.0, 1e-9);
    // In an angular system the height is no angle, so it keeps its value of 10 while x and y
    // change.
    EXPECT_EQ(angle.z, 10.0);
    EXPECT_EQ(inGrads.pageToWorldTransform().e, 2.0);
    // The elevation unit of the entry gives the world unit here, since grads are no measure of
    // length.
    EXPECT_EQ(inGrads.worldUnit(), toolkit::Unit::foot());

    const PdflGeoMapframe inDegrees(&reopened.page(), reopened.entry(2));
    ASSERT_EQ(inDegrees.errorText(), nullptr) << inDegrees.errorText();
    EXPECT_EQ(inDegrees.worldPoints().points()[0].x, 90.0);
    // With an angular system and no elevation unit, the world unit falls back to metres.
    EXPECT_EQ(inDegrees.worldUnit(), toolkit::Unit::meter());
}

// --- Identifier bookkeeping -----------------------------------------------------------

TEST(PdflGeoMapframe, MissingIdentifierIsWrittenOnlyIntoCleanDocuments) {
    const support::TempFolder folder("geo3d-identifier");
    Entry entry;
    entry.uuid.clear();
    const std::string path = writeEntries(folder, {entry});
    {
        const Reopened clean(path);
        ASSERT_EQ(clean.page().mapframeCount(), 1u);
        const Uuid& id = clean.page().mapframe(0).uuid();
        // The entry receives the 32-digit form, while the annotation below receives the one with
        // hyphens. Both name the same identifier.
        EXPECT_EQ(infoText(clean.entry(0), "UUID"), id.text(1).c_str());
        const std::string named = infoText(annotationOf(clean.doc()), "MF");
        EXPECT_EQ(named, id.text(0).c_str());
        EXPECT_EQ(named.size(), 36u);
        EXPECT_EQ(named, String(named.c_str()).toUpper().c_str());
        // Writing the identifiers must not mark the document as changed, or merely opening it
        // would make it look edited.
        EXPECT_FALSE(host::pdDocFlags(clean.doc()) & host::DocNeedsSave);

        // What was written survives a save, and the file stays sound.
        const std::string saved = folder.pathOf("saved.pdf");
        // Saved under another name on purpose: the file at path has to stay without an identifier
        // for the last part of the test.
        savePdf(clean.doc(), saved);
        EXPECT_TRUE(support::toolAvailable("qpdf")) << support::missingTool("qpdf");
        const support::CommandResult check = support::runCommand("qpdf --check " + support::shellQuoted(saved));
        EXPECT_TRUE(check.ok()) << check.output;
        const Reopened again(saved);
        ASSERT_EQ(again.page().mapframeCount(), 1u);
        // Reading back gives the identifier made on the first load; a new one would mean that the
        // written value was not found.
        EXPECT_EQ(again.page().mapframe(0).uuid(), Uuid(named.c_str(), true));
    }
    // The document already has unsaved changes, so the map frame still gets an identifier in
    // memory, but neither the entry nor the annotation is touched.
    const Reopened dirty(path, true);
    ASSERT_EQ(dirty.page().mapframeCount(), 1u);
    EXPECT_EQ(infoText(dirty.entry(0), "UUID"), "");
    EXPECT_EQ(infoText(annotationOf(dirty.doc()), "MF"), "");
}

// --- find3dAnnotation -----------------------------------------------------------------

TEST(PdflGeoMapframe, Find3dAnnotationSkipsAnnotationsOfValidMapframes) {
    const support::TempFolder folder("geo3d-find");
    // The callback stores the map frame's identifier as "MF" in the annotation, which marks it as
    // belonging to that frame. The hyphenated form is used here, although the entry itself holds
    // the plain digits.
    const std::string path = writeEntries(folder, {Entry()}, [](PDDoc doc) {
        const CosDoc cos = host::pdDocCosDoc(doc);
        CosObj info = host::cosNewDict(cos, false);
        host::cosDictPut(info, "MF", pdflkit::newCosString(Uuid(kIdentifier, true).text(0), cos));
        host::cosDictPut(annotationOf(doc), pdflkit::kInfoKey, info);
    });
    const Reopened reopened(path);
    PdflGeoPage& page = reopened.page();
    const Uuid existing(kIdentifier, true);
    ASSERT_NE(page.mapframeById(existing), nullptr);
    const Uuid created;

    // The page's only 3-D annotation belongs to a valid map frame, so there is no free one at
    // index 0, nor at any higher index.
    EXPECT_FALSE(page.find3dAnnotation(0, created));
    EXPECT_FALSE(page.find3dAnnotation(5, created));
    // A search that fails must leave the annotation as it was.
    EXPECT_EQ(infoText(annotationOf(reopened.doc()), "MF"), existing.text(0).c_str());

    // An error text makes the map frame invalid, and with that its annotation becomes free to be
    // taken.
    page.mapframeById(existing)->setErrorText("broken");
    // Asked before index 0 on purpose, as the successful call below changes both the annotation
    // and the page's list.
    EXPECT_FALSE(page.find3dAnnotation(1, created));
    EXPECT_TRUE(page.find3dAnnotation(0, created));
    // Taking over the annotation also removes the broken map frame from the page.
    EXPECT_EQ(page.mapframeCount(), 0u);
    const CosObj annotation = annotationOf(reopened.doc());
    // The annotation now carries the new identifier twice, as "MF" in its info dictionary and as
    // its name "NM", both in the 32-digit form.
    EXPECT_EQ(infoText(annotation, "MF"), created.text(1).c_str());
    EXPECT_EQ(pdflkit::cosValueToString(host::cosDictGet(annotation, "NM")), created.text(1));
    EXPECT_EQ(std::string(created.text(1).c_str()).size(), 32u);
}

TEST(PdflGeoMapframe, Find3dAnnotationCountsOnlyThreeDAnnotations) {
    const support::TempFolder folder("geo3d-find-count");
    const std::string path = pdfgeo_test::writePdf(
        folder, "annots.pdf",
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
         "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >>",
         "<< /Type /Annot /Subtype /3D /Rect [0 0 1 1] /PXRW:Info << /MF (not an identifier) >> >>",
         "<< /Type /Annot /Subtype /3d /Rect [0 0 1 1] >>"});
    const Reopened reopened(path);
    const Uuid created;
    // The index counts 3-D annotations only: the square is passed over, object 5 is 0 and object 6
    // is 1. A subtype in lower case counts, and so does an annotation whose "MF" is no identifier,
    // as it belongs to no map frame.
    EXPECT_TRUE(reopened.page().find3dAnnotation(1, created));
    const CosObj annots = host::cosDictGet(pageDictOf(reopened.doc()), "Annots");
    EXPECT_EQ(pdflkit::cosValueToString(host::cosDictGet(host::cosArrayGet(annots, 2), "NM")), created.text(1));
    // The annotation before the wanted one is only counted and must not be given a name.
    EXPECT_FALSE(host::cosDictKnown(host::cosArrayGet(annots, 1), "NM"));
    EXPECT_FALSE(reopened.page().find3dAnnotation(2, created));
}

// --- Map frames from options ----------------------------------------------------------

TEST(PdflGeoMapframe, PageCreatesThreeDMapframeFromOptions) {
    const support::TempFolder folder("geo3d-options");
    // An empty list still gives a loaded page, so the map frames below can only come from the
    // options.
    const Reopened reopened(writeEntries(folder, {}));
    yanal::Transform matrix;
    matrix.a = 2;
    matrix.d = 2;
    matrix.e = 500000;
    const Uuid id(kIdentifier, true);
    acrokit::PdflMapframeOpts opts(String(utm33().c_str()), String(), String(), yanal::Polygon(), yanal::Polygon(),
                                   yanal::Polygon(), new yanal::Transform(matrix), new Uuid(id), false,
                                   acrokit::kOwnGeoKind);
    // The page hands the new frame to its caller, so the test has to own it.
    std::unique_ptr<geokit::Mapframe> made(reopened.page().createMapframe(opts));
    ASSERT_NE(made, nullptr);
    auto& mapframe = dynamic_cast<PdflGeoMapframe&>(*made);
    EXPECT_EQ(mapframe.errorText(), nullptr) << mapframe.errorText();
    EXPECT_TRUE(mapframe.is3D());
    EXPECT_EQ(mapframe.type().encoding, "3D GEO");
    EXPECT_EQ(mapframe.uuid(), id);
    // The options give no name, so the coordinate system's own name takes its place.
    EXPECT_EQ(mapframe.name(), "WGS 84 / UTM zone 33N");
    EXPECT_EQ(mapframe.pageToWorldTransform().e, 500000.0);
    // Options carry no extents, and the box is therefore the empty one with infinite corners.
    EXPECT_TRUE(std::isinf(mapframe.topLeft().x));

    yanal::Transform singular;
    singular.a = 0;
    singular.d = 0;
    acrokit::PdflMapframeOpts bad(String(), String(), String(), yanal::Polygon(), yanal::Polygon(), yanal::Polygon(),
                                  new yanal::Transform(singular), nullptr, false,
                                  acrokit::kOwnGeoKind);
    std::unique_ptr<geokit::Mapframe> failed(reopened.page().createMapframe(bad));
    // A failed creation still returns an object. Callers have to look at the error text, because a
    // null check alone does not reveal the failure.
    ASSERT_NE(failed, nullptr);
    // Both problems are reported together, and a singular matrix has a shorter message here than
    // when it is read from an entry.
    EXPECT_STREQ(failed->errorText(), "There is a missing WKT. CTM error. ");

    // Three points on one side, none on the other and no matrix: the count is too low and the two
    // sides do not match, which gives both messages below.
    yanal::Polygon three;
    for (int i = 0; i < 3; ++i)
        three.add(i, i);
    acrokit::PdflMapframeOpts few(String(utm33().c_str()), String(), String(), three, yanal::Polygon(),
                                  yanal::Polygon(), nullptr, nullptr, false, acrokit::kOwnGeoKind);
    std::unique_ptr<geokit::Mapframe> unregistered(reopened.page().createMapframe(few));
    EXPECT_STREQ(unregistered->errorText(),
                 "There were not enough registration points. There was a registration point mismatch. ");
}

// --- Hostile input --------------------------------------------------------------------

TEST(PdflGeoMapframe, HostileEntriesLeaveThePageReadable) {
    const support::TempFolder folder("geo3d-hostile");
    // Spells out 1e308 digit by digit because PDF numbers have no exponent form. The value still
    // fits into a double, but multiplying it or dividing it by a foot's length in metres does not.
    const std::string huge = "1" + std::string(308, '0') + ".0";
    const std::string hugeCtm = "[" + huge + " " + huge + " 0 " + huge + " 1 1 0 0 0 0 1 0]";
    // Each string goes into the page dictionary unchanged. Together they cover a value that is no
    // array, an empty array, items of wrong kinds, huge numbers, wrong kinds under the right keys,
    // and an annotation whose "Rect" is one number short.
    const std::vector<std::string> pages = {
        "/PXRW:GEO (not an array)",
        "/PXRW:GEO []",
        "/PXRW:GEO [1 /Name (text) [1 2] null]",
        "/PXRW:GEO [<< /Version " + huge + " /Type (3D GEO) /WKT (EPSG:2229) /CTM " + hugeCtm +
            " /Registration [[" + huge + "] (x) [1 2 3 4 5 (6)] 7 [" + huge + " 0 0 " + huge + " 0 0]]" +
            " /Extents [(a) " + huge + "] /Description 12 /Display [1] /PXRW:Info << /UUID 5 /Annot 4 0 R >> >>]",
        "/PXRW:GEO [<< /Version (1) /Type /3D#20GEO /WKT (not a system) /CTM (x) /PXRW:Info 7 >>]",
        "/PXRW:GEO [<< /Version 1 /Type (3D GEO) /WKT (EPSG:4326) /CTM [1 0 0 1 0 0 0 0 0 0 1 0] "
        "/PXRW:Info << /Annot << /Rect [0 0 1] /3DD 1 >> >> >>]",
    };
    for (const std::string& extra : pages) {
        const std::string path = pdfgeo_test::writePdf(
            folder, "hostile.pdf",
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] " + extra + " >>",
             "<< /Type /Annot /Subtype /3D /Rect [0 0 10 10] /3DD 1 >>"});
        const Reopened reopened(path);
        // None of the pages may yield a map frame, not even the last one, whose version, type,
        // system and matrix are all acceptable and whose annotation alone is at fault.
        EXPECT_EQ(reopened.page().mapframeCount(), 0u) << extra;
        // Shows that the page itself was still loaded, so bad entries cost only the map frames.
        EXPECT_EQ(reopened.page().pageNumber(), 0) << extra;
    }
}

} // namespace
