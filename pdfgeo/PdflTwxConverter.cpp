/*
 * Reads the annotations of a PDF document into a markup store and hands single markups to the
 * annotation writer for export. An import first loads the store embedded in the catalog's info
 * record, then walks the pages, so a markup the embedded store brought in is recognised by its
 * identifier and not read again from its annotation. Each markup gets its identity, user, tags and
 * times first, then geometry and style, and its texts last. New identifiers are written back into
 * the annotations, and the document's needs-save flag is cleared afterwards if it was clear
 * before.
 */
#include "pdfgeo/PdflTwxConverter.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/Fixed.h"
#include "host/Stream.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HostCalls.h"
#include "pdfgeo/PdflAnnotWriter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/Render.h"
#include "pdfgeo/SafeFileName.h"
#include "pdfgeo/StampCatalog.h"
#include "toolkit/OptionSet.h"
#include "toolkit/StringVec.h"
#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/Splitter.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::acrokit {

using toolkit::String;
using twx::Twixie;
using twx::TwxStore;

namespace {

const char* const kImportToPageLocation = "vantorel::acrokit::PdflTwxConverter::importToPage";
// The line number the "Unable to load annotation" warning has always
// carried; log readers match it.
constexpr int32_t kImportToPageLogLine = 327;
const char* const kEmbeddedStoreName = "vantorel.twx";
constexpr std::size_t kCopyChunk = 1024;

// Answers null for anything that is not a dictionary or stream, so lookups can be chained:
// dictGet(dictGet(annot, "BS"), "W") is null when "BS" is absent or of another kind, and callers
// need one test at the end instead of one for each level.
host::CosObj dictGet(host::CosObj dict, const char* key) {
    const host::CosType type = host::cosType(dict);
    if (type != host::CosType::Dict && type != host::CosType::Stream)
        return host::CosObj();
    return host::cosDictGet(dict, key);
}

bool isKind(host::CosObj obj, host::CosType kind) { return host::cosType(obj) == kind; }

// The text of a string or name entry; empty when absent.
String dictEntryText(host::CosObj dict, const char* key) {
    const host::CosObj value = dictGet(dict, key);
    return host::cosIsNull(value) ? String() : pdflkit::cosValueToString(value);
}

// A number read the way the host stores annotation geometry: as a 16.16
// fixed value. A non-number raises the host's kind error.
double fixedNumber(host::CosObj number) { return host::fixedToDouble(host::cosFixedValue(number)); }

// The markup's "TWX" identifier text from the annotation's info record;
// empty when it has none.
String infoIdentifier(host::CosObj annot) {
    if (!pdflkit::hasInfoDict(annot))
        return String();
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    return dictEntryText(info, "TWX");
}

String isoTimestampOfPdfDate(const String& pdfDate) {
    return twx::formatIsoTimestampFields(twx::parseTimestamp(pdfDate));
}

// Converts page points into the working system through the map frame, or
// keeps them as page coordinates without one.
class PagePointReader {
public:
    // Keeps the map frame as a pointer and the system by reference, so both must outlive the
    // reader.
    PagePointReader(const geokit::Mapframe* mapframe, const geokit::CoordSys& working)
        : mapframe_(mapframe), working_(working) {}

    twx::TwxCoord coord(double x, double y) const {
        if (!mapframe_)
            return twx::TwxCoord(x, y, 0);
        yanal::Point world;
        mapframe_->pageToWorld(working_, world, x, y, 0);
        return twx::TwxCoord(world.x, world.y, 0);
    }
    // Both indexes must lie inside the array, and callers check its length first. An element that
    // is not a number raises, which annotToTwixie catches for the whole annotation.
    twx::TwxCoord coord(host::CosObj array, std::size_t xIndex, std::size_t yIndex) const {
        return coord(fixedNumber(host::cosArrayGet(array, xIndex)), fixedNumber(host::cosArrayGet(array, yIndex)));
    }

private:
    const geokit::Mapframe* mapframe_;
    const geokit::CoordSys& working_;
};

// The four numbers of "Rect" or "L"; false for an array with fewer.
bool readFour(host::CosObj array, const PagePointReader& reader, twx::TwxCoord& first, twx::TwxCoord& second) {
    // Elements after the fourth are ignored. On false both output points are left as they were.
    if (!isKind(array, host::CosType::Array) || host::cosArrayLength(array) < 4)
        return false;
    first = reader.coord(array, 0, 1);
    second = reader.coord(array, 2, 3);
    return true;
}

// A missing "Vertices" entry, or one that is not an array, gives a geometry without points rather
// than null. Numbers are taken in pairs, and a last one without a partner is dropped: with 7
// numbers the loop runs for i = 0, 2 and 4 and adds three points.
template <class Geometry>
std::unique_ptr<twx::TwxGeometry> verticesGeometry(host::CosObj vertices, const PagePointReader& reader) {
    auto geometry = std::make_unique<Geometry>();
    if (isKind(vertices, host::CosType::Array)) {
        const std::size_t count = host::cosArrayLength(vertices);
        for (std::size_t i = 0; i + 1 < count; i += 2)
            twx::appendCoord(geometry->coordinates(), reader.coord(vertices, i, i + 1));
    }
    return geometry;
}

// An array with fewer than three components, such as a grey value or an empty array, gives the
// default colour; otherwise the first three are read as red, green and blue, with full opacity.
twx::TwxColor colorOf(host::CosObj components) {
    if (!isKind(components, host::CosType::Array) || host::cosArrayLength(components) < 3)
        return twx::TwxStyle::defaultColor;
    auto byte = [&](std::size_t index) {
        // The value is clamped before the cast because converting a double that a uint8_t cannot
        // hold is undefined in C++. The cast cuts the fraction off: a component of 0.5 gives 127.5
        // and becomes 127.
        const double value = fixedNumber(host::cosArrayGet(components, index)) * 255;
        return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    return twx::TwxColor(255, byte(0), byte(1), byte(2));
}

void applyLineWidth(host::CosObj annot, twx::TwxLineStyle& style) {
    // The width comes from the border style dictionary. Without a "W" entry there the style keeps
    // the width it was created with.
    const host::CosObj width = dictGet(dictGet(annot, "BS"), "W");
    if (!host::cosIsNull(width))
        style.width = static_cast<int32_t>(host::cosIntegerValue(width));
}

// The first '#' splits a reference into the archive name and an id.
twx::TwxRef resourceRef(const String& reference) { return twx::TwxRef(reference); }

// Draws the stamp page into a JPEG and adds it to the resources under the
// reference, unless they hold it already. Failures of the renderer's
// set-up raise and end the caller's conversion.
void addStampImage(TwxStore& resources, const String& reference, const String& stampPath, int32_t page) {
    const twx::TwxRef ref = resourceRef(reference);
    // Tested before the renderer is set up, so a stamp used by many annotations is drawn only
    // once.
    if (resources.hasResource(ref))
        return;
    Render render;
    render.init(stampPath, page);
    const toolkit::TempDir folder;
    const String imagePath = folder.path() + "temp.jpg";
    // A page that cannot be drawn adds no resource and raises nothing. The caller still makes a
    // style that names the reference.
    if (!render.drawPage(imagePath))
        return;
    auto resource = std::make_unique<twx::TwxResource>(ref.location(), imagePath,
                                                       String(twx::resource_kinds::kIcon));
    resource->setId(twx::TwxUuid::fromText(reference));
    // The store takes the resource over only when it accepts it; after a refusal the unique_ptr
    // still owns it and frees it.
    if (resources.addResource(resource.get()))
        resource.release();
}

// The icon style of a point annotation, or null when it has no "Name".
std::unique_ptr<twx::TwxStyle> iconStyle(host::CosObj annot, TwxStore* resources) {
    // Without a style the markup is still imported as a point: annotToTwixie then skips both the
    // colours and setStyle.
    if (!host::cosDictKnown(annot, "Name"))
        return nullptr;
    auto style =
        std::make_unique<twx::TwxIconStyle>(String(twx::TwxArchive::kDefaultIconName), dictEntryText(annot, "Name"));
    // Without a resource store there is nowhere to put a stamp picture, so the stamp catalogue is
    // not searched. Imports through importAnnot pass none and therefore end here with the default
    // icon's style.
    if (!resources)
        return style;
    const String snippet = dictEntryText(annot, "Subj");
    String stampPath;
    int32_t page = 0;
    // The catalogue search fills in the stamp's file and page only when it finds a match; an empty
    // reference means they must not be used.
    const String reference = PdflTwxConverter::findStampForAnnot(annot, stampPath, page);
    if (snippet.isEmpty() || reference.isEmpty())
        return style;
    addStampImage(*resources, reference, stampPath, page);
    // The reference serves as both arguments here and as the key under which addStampImage files
    // the picture, so style and resource have to use the same text.
    auto stamp = std::make_unique<twx::TwxIconStyle>(reference, reference);
    stamp->color = style->color;
    return stamp;
}

// Geometry and style of one annotation, made before anything is set on
// the markup. False for a short "Rect" or "L"; a missing one gives
// neither geometry nor style.
bool readShape(host::CosObj annot, const PagePointReader& reader, TwxStore* resources,
               std::unique_ptr<twx::TwxGeometry>& geometry, std::unique_ptr<twx::TwxStyle>& style) {
    const String subtype = dictEntryText(annot, "Subtype");
    twx::TwxCoord first;
    twx::TwxCoord second;
    // Shapes with vertices are complete here and return early; their "Rect", which is only the
    // bounding box, is never looked at.
    if (subtype == "Polygon" || subtype == "PolyLine") {
        const host::CosObj vertices = dictGet(annot, "Vertices");
        if (subtype == "Polygon") {
            geometry = verticesGeometry<twx::TwxPolygon>(vertices, reader);
            style = std::make_unique<twx::TwxPolygonStyle>();
        } else {
            geometry = verticesGeometry<twx::TwxPolyLine>(vertices, reader);
            style = std::make_unique<twx::TwxLineStyle>();
        }
        return true;
    }
    // Among the remaining subtypes only a line has its own end points; the others are placed by
    // their bounding rectangle.
    const char* const key = subtype == "Line" ? "L" : "Rect";
    const host::CosObj array = dictGet(annot, key);
    // A missing array is not an error: the answer is true with both outputs null, and the markup
    // then keeps the geometry and style it already has.
    if (host::cosIsNull(array))
        return true;
    if (!readFour(array, reader, first, second))
        return false;
    if (subtype == "Line") {
        geometry = std::make_unique<twx::TwxPolyLine>();
        twx::appendCoord(geometry->coordinates(), first);
        twx::appendCoord(geometry->coordinates(), second);
        style = std::make_unique<twx::TwxLineStyle>();
    } else if (subtype == "Square") {
        // Page corners, each converted on its own: a map frame may rotate.
        const twx::TwxCoord lowerRight = reader.coord(fixedNumber(host::cosArrayGet(array, 2)),
                                                      fixedNumber(host::cosArrayGet(array, 1)));
        const twx::TwxCoord upperLeft = reader.coord(fixedNumber(host::cosArrayGet(array, 0)),
                                                     fixedNumber(host::cosArrayGet(array, 3)));
        geometry = std::make_unique<twx::TwxPolygon>();
        // The first corner is added again to close the ring. A "Rect" of [10 20 110 70] gives, in
        // page coordinates, (10, 20), (110, 20), (110, 70), (10, 70) and (10, 20).
        for (const twx::TwxCoord& corner : {first, lowerRight, second, upperLeft, first})
            twx::appendCoord(geometry->coordinates(), corner);
        style = std::make_unique<twx::TwxPolygonStyle>();
    } else {
        // Every subtype not handled above, a text note or a stamp for example, becomes a point at
        // the top left corner of its rectangle: [10 20 110 70] gives the page point (10, 70).
        const twx::TwxCoord topLeft = reader.coord(fixedNumber(host::cosArrayGet(array, 0)),
                                                   fixedNumber(host::cosArrayGet(array, 3)));
        geometry = std::make_unique<twx::TwxPoint>(topLeft.x, topLeft.y, 0);
        style = iconStyle(annot, resources);
    }
    return true;
}

void applyColors(host::CosObj annot, twx::TwxStyle& style) {
    if (twx::TwxLineStyle* line = style.asLineStyle())
        applyLineWidth(annot, *line);
    // The kind test is what makes the static_cast below valid, so keep the two together.
    if (style.getKind() == twx::TwxPolygonStyle::kKind) {
        auto& polygon = static_cast<twx::TwxPolygonStyle&>(style);
        const host::CosObj interior = dictGet(annot, "IC");
        // An annotation without an interior colour is drawn as an outline only, so the fill is
        // turned off instead of falling back to a default fill colour.
        if (host::cosIsNull(interior))
            polygon.fill = false;
        else
            polygon.fillColor = colorOf(interior);
    }
    // The colour is set on the base style, so it applies to lines, polygons and icons alike.
    // Without a "C" entry the style keeps its own colour.
    const host::CosObj color = dictGet(annot, "C");
    if (!host::cosIsNull(color))
        style.color = colorOf(color);
}

// Writes the decoded chunks of an open read stream to an open file and
// cuts the file after them. Host errors raise.
void copyStreamToFile(host::ReadStream source, host::File file) {
    host::IFileSys& fileSys = host::fileFileSys(file);
    char buffer[kCopyChunk];
    for (;;) {
        // The item size is 1, so the answer is a count of bytes. A read shorter than the buffer is
        // written with its own length and only 0 ends the loop: 2500 bytes arrive as 1024, 1024
        // and 452 when each read is filled.
        const std::size_t read = host::streamRead(buffer, 1, sizeof buffer, source);
        if (read == 0)
            break;
        fileSys.write(file, buffer, read);
    }
    // Opening keeps an existing file's bytes: a shorter new content must
    // not leave the old tail behind.
    fileSys.setEndOfFile(file, fileSys.position(file));
}

void logWarning(const char* message, const char* function, int32_t line) {
    toolkit::Logger::root()->warning(String(message), String(function), line);
}

// The "Names" array of the root of the catalog's "EmbeddedFiles" tree;
// null when the document has none. Intermediate "Kids" are not followed.
host::CosObj embeddedFileNames(host::CosObj catalog) {
    const host::CosObj tree = dictGet(dictGet(catalog, "Names"), "EmbeddedFiles");
    const host::CosObj names = dictGet(tree, "Names");
    return isKind(names, host::CosType::Array) ? names : host::CosObj();
}

// Writes every embedded file of the catalog into the folder under its name
// reduced to a plain, unused file name; pairs that fail a test are skipped.
// The file names written.
std::vector<String> extractEmbeddedFiles(host::CosObj catalog, const String& folder) {
    std::vector<String> written;
    const host::CosObj names = embeddedFileNames(catalog);
    if (host::cosIsNull(names))
        return written;
    const std::size_t length = host::cosArrayLength(names);
    // The array alternates names and file specifications, so it is walked in pairs, and a last
    // name without a specification is ignored.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const host::CosObj nameObj = host::cosArrayGet(names, i);
        const host::CosObj fileSpec = host::cosArrayGet(names, i + 1);
        // The embedded bytes hang below the specification's "EF" dictionary. A specification that
        // only points to a file outside the PDF has no such stream and is skipped.
        const host::CosObj stream = dictGet(dictGet(fileSpec, "EF"), "F");
        if (!isKind(stream, host::CosType::Stream))
            continue;
        // The name comes from the document and may hold folders or repeat another one, so it is
        // not joined to the folder directly. The embedded store's file exists by now, so an
        // attachment of the same name gets a different path.
        const String path = pdflkit::uniqueFilePathIn(folder, String(), pdflkit::cosValueToString(nameObj));
        if (path.isEmpty()) {
            logWarning("Refused the file name of an embedded file.", "PdflTwxConverter::import", __LINE__);
            continue;
        }
        // Records the name actually used on disk, which can differ from the one in the PDF,
        // because keepEmbeddedResources looks the archive's resources up by it.
        if (PdflTwxConverter::extractStreamToFile(stream, path))
            written.push_back(toolkit::Path(path).fileName());
    }
    return written;
}

// A store read from the folder loads its resources from there on demand,
// but the folder goes when the import ends: load the embedded files now.
// The archive's resources map their files, and a mapping outlives the
// file's removal; the attachments already point at these resources, so
// they are loaded in place rather than replaced. Only when the store's
// archive is the one over the folder (a store that held markups before
// merges and keeps its own archive).
void keepEmbeddedResources(TwxStore& store, const String& storePath, const std::vector<String>& names) {
    twx::TwxArchive& archive = store.archive();
    if (!(archive.sourcePath() == storePath))
        return;
    // The call to data() is made only for its effect of loading the resource while the file still
    // exists; its result is not needed.
    for (const String& name : names)
        if (archive.hasResource(name))
            if (const twx::TwxResource* resource = archive.getResource(name))
                resource->data();
}

// Reads one annotation of a page into the page's collection, unless it is
// a pop-up, a foreign annotation (without allAnnotations) or a markup the
// store holds already; a new identifier is written back into it.
void importAnnot(TwxStore& store, twx::TwixieCollection& collection, const geokit::Mapframe* mapframe,
                 TwxStore* referenceStore, bool allAnnotations, host::PDAnnot annot) {
    const host::CosObj dict = host::pdAnnotCosObj(annot);
    // A pop-up is just the window that shows another annotation's text, so reading it would give
    // that annotation a second markup.
    if (dictEntryText(dict, "Subtype") == "Popup")
        return;
    if (!allAnnotations && !pdflkit::isMarkupAnnot(dict))
        return;
    const host::CosDoc cos = host::cosDocOf(dict);
    const Twixie* existing = nullptr;
    // The identifier is looked up before a markup is built. A hit in the target store ends the
    // read, while a hit in the reference store lets it go on and supplies the markup whose content
    // is weighed against the annotation.
    if (pdflkit::hasInfoDict(dict)) {
        const host::CosObj idObj = dictGet(pdflkit::getInfoDict(cos, dict, true), "TWX");
        if (!host::cosIsNull(idObj)) {
            const twx::TwxUuid id = twx::TwxUuid::fromText(pdflkit::cosValueToString(idObj));
            if (store.provider().findTwixie(id))
                return;
            if (referenceStore)
                existing = referenceStore->provider().findTwixie(id);
        }
    }
    // The unique_ptr owns the markup until the collection accepts it, so each early return, an
    // exception and a refused append all free it.
    std::unique_ptr<Twixie> markup(Twixie::create(&store, true));
    if (!markup || !PdflTwxConverter::readAnnotProperties(*markup, mapframe, existing, nullptr, annot))
        return;
    // An annotation matched in the reference store already carries its identifier. Otherwise the
    // markup's identifier is stored in the info record, so the next read finds the same markup
    // again instead of making a new one. This changes the document, which is why readDocument
    // looks after the needs-save flag.
    if (!existing) {
        const host::CosObj info = pdflkit::getInfoDict(cos, dict, true);
        host::cosDictPut(info, "TWX", pdflkit::newCosString(markup->getId().toText(), cos));
    }
    if (collection.append(markup.get()))
        markup.release();
}

} // namespace

// --- Options ---------------------------------------------------------------

PdflTwxConverter::ImporterOpts::ImporterOpts(PdflGeoDoc* doc)
    : twx::TwxImporter::Opts(toolkit::Path(), String("PDF")), document(doc) {}

// Options that already are ImporterOpts hand their typed fields over as they stand. Others have
// their option words parsed, and only when they name the PDF format; for another format the PDF
// fields keep their defaults.
PdflTwxConverter::ImporterOpts::ImporterOpts(const twx::TwxImporter::Opts& general)
    : twx::TwxImporter::Opts(toolkit::Path(), String("PDF")) {
    source = general.source;
    formatName = general.formatName;
    options = general.options;
    sourceResource = general.sourceResource;
    if (const auto* own = dynamic_cast<const ImporterOpts*>(&general)) {
        // The document is only borrowed here; if the copy owned it too, both destructors would
        // delete the same object.
        ownsDocument = false;
        referenceStore = own->referenceStore;
        mapframe = own->mapframe;
        document = own->document;
        allAnnotations = own->allAnnotations;
        return;
    }
    if (toolkit::compareNoCase(general.formatName.c_str(), "pdf") != 0)
        return;
    const toolkit::OptionSet words(String("ie ") + general.options);
    allAnnotations = words.getBool("an", false);
    mapframe = selectMapframe(document, words.pageIndex(), words.mapframeIndex());
}

// A copy never owns the document, even when the original does, so it must not be used after an
// owning original is gone.
PdflTwxConverter::ImporterOpts::ImporterOpts(const ImporterOpts& other)
    : twx::TwxImporter::Opts(other),
      ownsDocument(false),
      referenceStore(other.referenceStore),
      mapframe(other.mapframe),
      document(other.document),
      allAnnotations(other.allAnnotations) {}

PdflTwxConverter::ImporterOpts::~ImporterOpts() {
    if (ownsDocument)
        delete document;
}

// Both indexes are 0-based, and a map frame index of -1 stands for the largest one. On a page with
// two map frames 0 and 1 select them, while 2 or -2 gives null.
geokit::Mapframe* PdflTwxConverter::selectMapframe(PdflGeoDoc* document, uint32_t pageIndex, int mapframeIndex) {
    if (!document || pageIndex >= document->pageCount())
        return nullptr;
    const geokit::GeoPage* page = document->page(pageIndex);
    // A page without map frames is turned away before the -1 case, because largestMapframe answers
    // a reference and needs at least one.
    if (!page || page->mapframeCount() == 0)
        return nullptr;
    if (mapframeIndex == -1)
        return &page->largestMapframe();
    if (mapframeIndex < 0 || uint32_t(mapframeIndex) >= page->mapframeCount())
        return nullptr;
    return &page->mapframe(uint32_t(mapframeIndex));
}

// --- Converter ---------------------------------------------------------------

PdflTwxConverter::PdflTwxConverter() : fileTypes_(true, &twx::compareStringItems) {
    // An owning collection of strings frees its items as string cells.
    fileTypes_.append(toolkit::newStringCell(String("pdf")));
}

PdflTwxConverter::~PdflTwxConverter() = default;

bool PdflTwxConverter::importStore(twx::TwxImporter::Opts& options, TwxStore& store) {
    return import(options, store);
}

// Checks only that the options carry a document and that it has no error text; no annotation or
// embedded store is read.
bool PdflTwxConverter::canImport(twx::TwxImporter::Opts& options) {
    const ImporterOpts opts(options);
    return opts.document && !opts.document->errorText();
}

String PdflTwxConverter::optionsHelp() const {
    return " options: [-pg=<num>] [-mf=<num or code>]\r\n\t-pg defaults to 0 (first page)\r\n\t-mf defaults to -1 "
           "(largest)\r\n";
}

bool PdflTwxConverter::exportStore(twx::TwxExporter::Opts& options, TwxStore&) {
    options.message = toolkit::translate("Markups are written to a PDF document one by one, on a map frame's page.");
    return false;
}

// Matches exportStore, which refuses a whole store. A single markup goes through exportToPage or
// exportBesideShown, since both need a map frame to place it.
bool PdflTwxConverter::canExport(twx::TwxExporter::Opts&) { return false; }

bool PdflTwxConverter::exportToPage(PdflGeoDoc& document, TwxStore* resourceStore, const geokit::Mapframe& mapframe,
                                    Twixie& markup, ShownMarkups* shown) {
    return PdflAnnotWriter::exportToPage(document, resourceStore, mapframe, markup, shown);
}

bool PdflTwxConverter::exportBesideShown(PdflGeoDoc& document, TwxStore* resourceStore,
                                         const geokit::Mapframe& mapframe, Twixie& markup, ShownMarkups* shown) {
    return PdflAnnotWriter::exportBesideShown(document, resourceStore, mapframe, markup, shown);
}

String PdflTwxConverter::getDescription() const { return "PDFL-based PDF Importer/Exporter"; }

String PdflTwxConverter::getFormatName() const { return "PDF"; }

bool PdflTwxConverter::import(twx::TwxImporter::Opts& options, TwxStore& store) {
    return twx::answerFailureInstead(options.message, "The PDF markups could not be read: ",
                                     [&] { return readDocument(options, store); });
}

bool PdflTwxConverter::readDocument(twx::TwxImporter::Opts& options, TwxStore& store) {
    const ImporterOpts opts(options);
    if (!opts.document || !opts.document->hostDocument()) {
        options.message = toolkit::translate("No open PDF document to read the markups from.");
        return false;
    }
    const host::PDDoc doc = opts.document->hostDocument();
    // Has to be taken before the first call that may write to the document, otherwise the flag set
    // by the import itself would be remembered.
    const bool neededSave = (host::pdDocFlags(doc) & host::DocNeedsSave) != 0;
    // Reading writes identifiers back; the document keeps its saved state
    // however the read ends.
    struct SavedState {
        host::PDDoc doc;
        bool neededSave;
        // Runs on every way out, including an early return or an exception. A document that
        // already had unsaved changes keeps its flag, so those changes are not lost to the user.
        ~SavedState() {
            // The host call is guarded because a host error leaving a destructor while another
            // exception is under way would end the process.
            if (!neededSave)
                host::guardedRun([&] { host::pdDocClearFlags(doc, host::DocNeedsSave); });
        }
    } savedState{doc, neededSave};
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    const host::CosObj catalog = host::cosDocRoot(cos);
    // A catalog without an info record simply has no embedded store, and the import goes straight
    // to the pages.
    if (pdflkit::hasInfoDict(catalog)) {
        const host::CosObj info = pdflkit::getInfoDict(cos, catalog, true);
        if (host::cosIsNull(info)) {
            options.message = toolkit::translate("The PDF document's information record cannot be read.");
            return false;
        }
        // Comes before the pages, because importAnnot skips annotations whose identifier the store
        // holds: the embedded markup wins over the reduced form in its annotation. If the embedded
        // store fails, the pages are not read at all.
        if (!importEmbeddedStore(info, catalog, store, options.message))
            return false;
    }
    const int pages = host::pdDocPageCount(doc);
    for (int index = 0; index < pages; ++index)
        importToPage(store, index, *opts.document, opts.referenceStore, opts.allAnnotations);
    return true;
}

bool PdflTwxConverter::importEmbeddedStore(host::CosObj info, host::CosObj catalog, TwxStore& store,
                                           String& message) {
    // Having no embedded store counts as success, so the caller goes on with the annotations.
    const host::CosObj stored = dictGet(info, "TWX");
    if (host::cosIsNull(stored))
        return true;
    // The folder lives until this function returns, so the importer and keepEmbeddedResources must
    // both do their work within it.
    const toolkit::TempDir folder;
    const String storePath = folder.path() + kEmbeddedStoreName;
    // The store file first, so that no attachment can take its name.
    extractStreamToFile(stored, storePath);
    const std::vector<String> files = extractEmbeddedFiles(catalog, folder.path());
    twx::TwxImporter::Opts twxOptions{toolkit::Path(storePath), String("twx")};
    twx::TwxImporter* importer = twx::findImporterByName("twx");
    if (!importer) {
        message = toolkit::translate("No reader of the store embedded in the PDF document is registered.");
        return false;
    }
    // The importer's own message is added to the text for the user, and the whole text is logged
    // as well.
    if (!importer->importStore(twxOptions, store)) {
        message = String(toolkit::translate("The store embedded in the PDF document cannot be read: ")) +
                  twxOptions.message;
        toolkit::Logger::root()->warning(message, "PdflTwxConverter::import", __LINE__);
        return false;
    }
    keepEmbeddedResources(store, storePath, files);
    return true;
}

void PdflTwxConverter::importToPage(TwxStore& store, int pageIndex, PdflGeoDoc& document, TwxStore* referenceStore,
                                    bool allAnnotations) {
    const host::PDDoc doc = document.hostDocument();
    if (!doc)
        return;
    // Holds the page for the whole loop and releases it even when a host call raises between two
    // annotations.
    PdPageHolder holder;
    holder.acquire(doc, pageIndex);
    // The index comes from the host's page count, so it is checked against the geo document's own
    // count before use. Without a geo page or without map frames the annotations are still read,
    // in plain page coordinates.
    const geokit::GeoPage* geoPage =
        uint32_t(pageIndex) < document.pageCount() ? document.page(uint32_t(pageIndex)) : nullptr;
    const geokit::Mapframe* mapframe =
        geoPage && geoPage->mapframeCount() > 0 ? &geoPage->largestMapframe() : nullptr;
    // The name is the text of a default-made identifier, the same at every call, so the markups of
    // all pages land in one collection.
    twx::TwixieCollection* collection = store.provider().getOrCreateCollection(twx::TwxUuid().toText());
    const int count = host::pdPageAnnotCount(holder.page());
    for (int i = 0; i < count; ++i) {
        const host::PDAnnot annot = host::pdPageAnnot(holder.page(), i);
        // An annotation the host no longer considers valid is logged and passed over; the loop
        // goes on with the next index.
        if (!host::pdAnnotIsValid(annot)) {
            logWarning("Unable to load annotation into store.", kImportToPageLocation, kImportToPageLogLine);
            continue;
        }
        try {
            importAnnot(store, *collection, mapframe, referenceStore, allAnnotations, annot);
        } catch (const std::exception& e) {
            // One malformed annotation must not cost the page's others.
            toolkit::Logger::root()->warning(String(e.what()), kImportToPageLocation, __LINE__);
        }
    }
}

// Fills the markup in a fixed order: identity and times, then the merge with the existing markup,
// then shape and texts. The merge needs the times, and shape and texts must come after it or the
// copy would replace them. On false the markup may be partly filled, and importAnnot discards it.
bool PdflTwxConverter::readAnnotProperties(Twixie& markup, const geokit::Mapframe* mapframe, const Twixie* existing,
                                           TwxStore* resources, host::PDAnnot annotation) {
    const host::CosObj annot = host::pdAnnotCosObj(annotation);
    // Tested before the markup is touched, so an annotation refused for its "ExData" entry leaves
    // it unchanged.
    if (!isKind(annot, host::CosType::Dict) || host::cosDictKnown(annot, "ExData"))
        return false;
    // Without a stored identifier the markup keeps the one it has, which importAnnot then writes
    // into the annotation.
    const String id = infoIdentifier(annot);
    if (!id.isEmpty())
        markup.setIdText(id);
    const String user = dictEntryText(annot, "T");
    if (!user.isEmpty())
        markup.setUser(user);
    // Cleared even when the annotation has no category, so tags the markup had before do not mix
    // with those read here.
    markup.tags().clear();
    const String category = dictEntryText(annot, "Category");
    if (!category.isEmpty()) {
        toolkit::StringVec pieces;
        // The category holds the tags separated by commas: "roads,bridges" gives the two tags
        // "roads" and "bridges".
        toolkit::Splitter(',', true, category).toVec(pieces);
        for (uint32_t i = 0; i < pieces.count(); ++i)
            markup.tags().append(toolkit::newStringCell(*pieces.at(i)));
    }
    if (host::cosDictKnown(annot, "CreationDate"))
        markup.setTimestamp(isoTimestampOfPdfDate(dictEntryText(annot, "CreationDate")));
    // The modification date becomes a revision by the annotation's user. It has to be added before
    // the comparison below, which weighs the annotation's times against those of the existing
    // markup.
    if (host::cosDictKnown(annot, "M"))
        markup.addRevision(twx::TwxRevision(twx::TwxUuid(), isoTimestampOfPdfDate(dictEntryText(annot, "M")), user));
    if (existing) {
        // Weighed against the annotation's own times: once the markup has
        // taken over the existing markup's revisions the two are equal.
        const bool existingIsNewer = existing->isNewerThan(markup);
        markup.copyFrom(*existing, nullptr);
        // The newer side decides the content. With an existing markup changed at 12:00 and an
        // annotation modified at 11:00 the copy stays as it is; with the annotation modified at
        // 13:00 its shape and texts go over the copy. At equal times the annotation is read too.
        if (existingIsNewer)
            return true;
    }
    if (!annotToTwixie(mapframe, markup, resources, annotation))
        return false;
    // Both texts are set even when their entries are absent, so an empty text also replaces one
    // copied from the existing markup.
    markup.setDescription(dictEntryText(annot, "Contents"));
    markup.setSnippet(dictEntryText(annot, "Subj"));
    return true;
}

// Reads shape, style and colours into local objects first and changes the markup only after all of
// them succeeded, so an error in any of these steps leaves the markup as it was handed in.
bool PdflTwxConverter::annotToTwixie(const geokit::Mapframe* mapframe, Twixie& markup, TwxStore* resources,
                                     host::PDAnnot annotation) {
    try {
        const host::CosObj annot = host::pdAnnotCosObj(annotation);
        if (!isKind(annot, host::CosType::Dict))
            return false;
        // Points are converted into the map frame's own system, the one stored on the markup
        // below. Without a map frame the reader does not use the system at all; WGS 84 only gives
        // the reference something to refer to.
        const geokit::CoordSys& working = mapframe ? mapframe->coordSys() : geokit::CoordSys::wgs84();
        const PagePointReader reader(mapframe, working);
        std::unique_ptr<twx::TwxGeometry> geometry;
        std::unique_ptr<twx::TwxStyle> style;
        if (!readShape(annot, reader, resources, geometry, style))
            return false;
        // The style can be null here, for a point without a "Name" or a shape without its array,
        // while the annotation still counts as read.
        if (style)
            applyColors(annot, *style);
        // Set only with a map frame: page coordinates belong to no world system, so the markup is
        // not given one.
        if (mapframe)
            markup.setCoordSys(twx::TwxCoordSys(twx::TwxCoordSys::kDefinition, mapframe->coordSys().toWkt()));
        if (style)
            markup.setStyle(*style);
        // The geometry is handed over to the markup, unlike the style, which is passed by
        // reference and stays owned here.
        if (geometry)
            markup.setGeometry(geometry.release());
        return true;
    } catch (const std::exception& e) {
        // A malformed annotation (a string where a number belongs, a
        // stamp that cannot be drawn) yields no markup; the import goes on.
        toolkit::Logger::root()->warning(String(e.what()), "PdflTwxConverter::annotToTwixie", __LINE__);
        return false;
    }
}

// Looks for the first catalogue entry whose title, label and name equal the annotation's
// "Category", "Subj" and "Name", including letter case. The two output arguments are written only
// on a match; an empty answer means there was none.
String PdflTwxConverter::findStampForAnnot(host::CosObj annotation, String& stampPath, int32_t& pageIndex) {
    const std::string category = dictEntryText(annotation, "Category").toStdString();
    const String label = dictEntryText(annotation, "Subj");
    const String name = dictEntryText(annotation, "Name");
    for (const StampCatalogEntry& entry : getStampCatalog()) {
        if (entry.title != category || !(entry.label == label) || !(entry.name == name))
            continue;
        // The reference starts at the "GeoStamps" part of the path, so it does not depend on where
        // that folder is installed. A path "/opt/app/GeoStamps/Signs.pdf" with the label "Exit"
        // gives "GeoStamps/Signs.pdf/Exit". An entry whose path lacks that part is passed over and
        // the search goes on.
        const int from = entry.path.find(String("GeoStamps"));
        if (from < 0)
            continue;
        stampPath = entry.path;
        pageIndex = entry.page;
        return entry.path.substring(unsigned(from)) + "/" + entry.label;
    }
    return String();
}

// Tests the stream before it touches the disk, so an object of another kind creates neither a
// folder nor a file.
bool PdflTwxConverter::extractStreamToFile(host::CosObj stream, const String& path) {
    if (!isKind(stream, host::CosType::Stream))
        return false;
    const String folder = toolkit::Path(path).directory();
    // A missing folder is created first, since opening the file does not get that far without it;
    // a path without a folder part skips this step.
    if (!folder.isEmpty() && toolkit::checkAccess(folder, 0) != 0)
        toolkit::makeDirectories(folder, true);
    host::File file = pdflkit::openFileForWriting(path);
    if (!file)
        return false;
    host::ReadStream source = pdflkit::cosStreamReadStream(stream);
    host::CallFailure failure;
    // The guard turns a host error into a failure record, so the code below still runs and closes
    // both handles. A source that could not be opened gives false with no failure text.
    const bool copied = source && host::guardedRun([&] { copyStreamToFile(source, file); }, &failure);
    if (failure)
        logWarning(failure.text.c_str(), "PdflTwxConverter::extractStreamToFile", __LINE__);
    pdflkit::closeStream(source);
    // The result of closing counts as well, because buffered bytes may reach the disk only then
    // and a full disk shows up that late. The file is closed before the two results are combined,
    // so a failed copy cannot skip it.
    const bool closed = pdflkit::closeFile(file);
    return copied && closed;
}

} // namespace vantorel::acrokit
