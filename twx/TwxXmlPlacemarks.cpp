// Markups, geometry, views, styles and coordinate systems of the TWX reader.

#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxArchive.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxImportReport.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlConverter.h"
#include "twx/TwxXmlElementAccess.h"
#include "twx/TwxXmlReadSession.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

using namespace element_access;

namespace {

constexpr const char* kPlacemarksLoggerName = "Twx.Converter.Xml";
// Geometry kinds a placemark may hold that this reader does not read.
constexpr const char* kUnreadGeometries[] = {"gx:MultiTrack", "gx:Track", "Model"};

// Bounds on what one MultiGeometry makes (see TwxImportBound.h); what
// they leave out is counted in the import's report.
constexpr int kMaxMultiGeometryDepth = TwxImportBound::kMaxMultiGeometryDepth;
constexpr size_t kMaxMultiGeometryParts = TwxImportBound::kMaxMultiGeometryParts;

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The schema and field names every markup is asked for, made once.
struct MarkupNames {
    const String schema{schema_ids::kTwixie};
    const String timestamp{"timestamp"};
    const String modified{"modified"};
    const String id{"id"};
};

const MarkupNames& markupNames() {
    static const MarkupNames names;
    return names;
}

// Calls visit with each tuple, [first, last), of a `coordinates` text read
// in place: tuples separated by any run of white space (other programs
// separate them by line breaks). Stops early when visit answers false.
template <class Visit>
void forEachTuple(std::string_view text, Visit&& visit) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        while (p < end && isXmlSpace(*p))
            ++p;
        const char* start = p;
        while (p < end && !isXmlSpace(*p))
            ++p;
        if (p == start || !visit(start, p))
            return;
    }
}

// The coordinates of a line or ring are read into this thread's scratch
// array first and then copied into an array of their exact size: growing the
// geometry's own array by doubling copied it at every step and left up to
// half of its room unused for as long as the markup lives. The scratch keeps
// its room for the next geometry unless it grew past this many coordinates.
constexpr size_t kKeptScratchCoords = size_t(1) << 16;

std::vector<TwxCoord>& coordScratch() {
    thread_local std::vector<TwxCoord> scratch;
    return scratch;
}

// Copies the scratch's coordinates into coordinates (reserved to their
// count), then empties the scratch.
void takeScratch(std::vector<TwxCoord>& scratch, TwxCoordCollection& coordinates) {
    if (scratch.size() > TwxCoordArray::kMaxCoords || !coordinates.reserve(uint32_t(scratch.size())))
        throw std::bad_alloc();
    for (const TwxCoord& coord : scratch) {
        if (!appendCoord(coordinates, coord))
            throw std::bad_alloc();
    }
    scratch.clear();
    if (scratch.capacity() > kKeptScratchCoords)
        std::vector<TwxCoord>().swap(scratch);
}

// The text of an element's `coordinates` child; empty when it has none.
// storage may hold it.
template <class Element>
std::string_view coordinatesText(Element element, std::string& storage) {
    const auto coordinates = firstChildOf(element, "coordinates");
    return coordinates ? textViewOf(coordinates, storage) : std::string_view();
}

// The style reference of an element by this format's rule: the `href` of
// its `Style` child, else the text of its `styleUrl` child; empty when none.
// storage may hold it.
template <class Element>
std::string_view twxStyleRefOf(Element element, std::string& storage) {
    if (const auto style = firstChildOf(element, "Style")) {
        if (const char* href = attributeOf(style, "href"))
            return href;
    }
    if (const auto styleUrl = firstChildOf(element, "styleUrl"))
        return textViewOf(styleUrl, storage);
    return std::string_view();
}

void appendOrThrow(TwxCoordCollection& coordinates, const TwxCoord& coord) {
    if (!appendCoord(coordinates, coord))
        throw std::bad_alloc();
}

// The start of a text from a file for a message.
std::string excerptOf(std::string_view text) {
    return TwxImportReport::excerpt(text, 60);
}

// Appends the coordinates of a geometry element's text (only the first
// when firstOnly) and answers why the geometry is unusable, or nothing: a
// text with no coordinate that names a place is an empty geometry (empty
// set); one with a tuple that names none ("abc", "5", "1,nan") among
// others is unreadable, since any place put for it (the 0, 0 of old)
// would be wrong. kind names the element in the answer.
std::string readTuples(const char* kind, std::string_view text, bool firstOnly, TwxCoordCollection& coordinates,
                       bool& empty) {
    std::string_view unreadable;
    std::vector<TwxCoord>& scratch = coordScratch();
    scratch.clear();
    forEachTuple(text, [&](const char* first, const char* last) {
        TwxCoord coord;
        if (!readCoordRange(first, last, coord)) {
            if (unreadable.empty())
                unreadable = std::string_view(first, size_t(last - first));
        } else if (firstOnly) {
            appendOrThrow(coordinates, coord);
        } else {
            scratch.push_back(coord);
        }
        return !firstOnly;
    });
    if (!firstOnly)
        takeScratch(scratch, coordinates);
    empty = coordinates.isEmpty();
    if (empty)
        return unreadable.empty() ? "empty " + std::string(kind)
                                  : std::string(kind) + " without a readable coordinate (\"" + excerptOf(unreadable) +
                                        "\")";
    if (!unreadable.empty())
        return std::string(kind) + " with an unreadable coordinate (\"" + excerptOf(unreadable) + "\")";
    return std::string();
}

// A point at the first coordinate of the text; unusable as readTuples says.
TwxXmlConverter::PlacemarkGeometry pointOf(std::string_view text) {
    TwxXmlConverter::PlacemarkGeometry result;
    TwxCoordCollection coordinates;
    result.unusable = readTuples("Point", text, true, coordinates, result.empty);
    if (result.unusable.empty()) {
        const TwxCoord first = coordinates.at(0);
        result.geometry = std::make_unique<TwxPoint>(first.x, first.y, first.z);
    }
    return result;
}

// A line or polygon holding every coordinate of the text; unusable as
// readTuples says.
template <class Geometry>
TwxXmlConverter::PlacemarkGeometry geometryOf(const char* kind, std::string_view text) {
    TwxXmlConverter::PlacemarkGeometry result;
    auto geometry = std::make_unique<Geometry>();
    result.unusable = readTuples(kind, text, false, geometry->coordinates(), result.empty);
    if (result.unusable.empty())
        result.geometry = std::move(geometry);
    return result;
}

// A polygon of its outer ring's text, or a line of a bare ring's, closed
// when its last coordinate is not its first (a ring is closed); unusable as
// geometryOf says.
template <class Geometry>
TwxXmlConverter::PlacemarkGeometry ringOf(const char* kind, std::string_view ringText) {
    TwxXmlConverter::PlacemarkGeometry result = geometryOf<Geometry>(kind, ringText);
    if (!result.geometry)
        return result;
    TwxCoordCollection& coordinates = result.geometry->coordinates();
    const TwxCoord first = coordinates.at(0);
    if (!coordinates.at(coordinates.count() - 1).equals(first)) {
        // Room for exactly the closing coordinate (growing would double it).
        coordinates.reserve(coordinates.count() + 1);
        appendOrThrow(coordinates, first);
    }
    return result;
}

// A real number in the "C" locale; unreadable or not finite: 0.
double realOf(const String& text) {
    const double value = toolkit::strtodLocale(text.c_str(), toolkit::cNumberLocale());
    return std::isfinite(value) ? value : 0.0;
}

// A count or index from a document, held to the positive 32-bit range.
int32_t boundedNumber(const String& text) {
    return int32_t(std::min<uint32_t>(prefixedUnsigned(text), INT32_MAX));
}

double realAttribute(const TiXmlElement& element, const char* name) {
    return realOf(attributeText(element, name));
}

std::unique_ptr<TwxStyle> readIconStyle(const TiXmlElement& iconStyle, const String& id) {
    String href;
    if (const TiXmlElement* icon = iconStyle.FirstChildElement("Icon"))
        href = childText(*icon, "href");
    auto style = std::make_unique<TwxIconStyle>(href, id);
    if (iconStyle.FirstChildElement("scale"))
        style->scale = realOf(childText(iconStyle, "scale"));
    if (iconStyle.FirstChildElement("heading"))
        style->heading = realOf(childText(iconStyle, "heading"));
    if (const TiXmlElement* hotSpot = iconStyle.FirstChildElement("hotSpot")) {
        style->hotSpotX = realAttribute(*hotSpot, "x");
        style->hotSpotY = realAttribute(*hotSpot, "y");
        style->xUnits = attributeText(*hotSpot, "xunits");
        style->yUnits = attributeText(*hotSpot, "yunits");
    }
    if (const TiXmlElement* mask = iconStyle.FirstChildElement("mask")) {
        std::vector<String> colors;
        for (const TiXmlElement* color = mask->FirstChildElement("color"); color;
             color = color->NextSiblingElement("color"))
            colors.push_back(elementText(*color));
        if (colors.size() == 1) {
            style->setMaskColor(parseKmlColor(colors[0]));
            style->setColor(parseKmlColor(colors[0]));
        } else if (colors.size() == 2) {
            style->setMaskColor(parseKmlColor(colors[0]));
            style->setColor(parseKmlColor(colors[1]));
        }
    }
    return style;
}

// Width and colour of a `LineStyle` element into the style.
void readLineFields(const TiXmlElement& lineStyle, TwxLineStyle& style) {
    if (const TiXmlElement* width = lineStyle.FirstChildElement("width")) {
        const String text = elementText(*width);
        if (!text.isEmpty())
            style.width = boundedNumber(text);
    }
    if (lineStyle.FirstChildElement("color"))
        style.color = parseKmlColor(childText(lineStyle, "color"));
}

// A flag child of `PolyStyle`: true when its number is exactly 1; an
// element without text keeps the default.
void readFlag(const TiXmlElement& polyStyle, const char* name, bool& flag) {
    if (const TiXmlElement* child = polyStyle.FirstChildElement(name)) {
        const String text = elementText(*child);
        if (!text.isEmpty())
            flag = prefixedUnsigned(text) == 1;
    }
}

} // namespace

// ------------------------------------------------------------ styles

std::unique_ptr<TwxStyle> TwxXmlConverter::readStyle(const TiXmlElement& element) {
    const char* idText = element.Attribute("id");
    if (!idText)
        return nullptr;
    const String id = TwxUuid::fromText(String(idText)).toText();
    if (const TiXmlElement* iconStyle = element.FirstChildElement("IconStyle"))
        return readIconStyle(*iconStyle, id);
    const TiXmlElement* lineStyle = element.FirstChildElement("LineStyle");
    if (!lineStyle)
        return nullptr;
    std::unique_ptr<TwxLineStyle> style;
    if (const TiXmlElement* polyStyle = element.FirstChildElement("PolyStyle")) {
        auto polygon = std::make_unique<TwxPolygonStyle>();
        readFlag(*polyStyle, "outline", polygon->outline);
        readFlag(*polyStyle, "fill", polygon->fill);
        if (polyStyle->FirstChildElement("color"))
            polygon->fillColor = parseKmlColor(childText(*polyStyle, "color"));
        style = std::move(polygon);
    } else {
        style = std::make_unique<TwxLineStyle>();
    }
    readLineFields(*lineStyle, *style);
    style->id = id;
    return style;
}

String TwxXmlConverter::styleRefOf(const TiXmlElement& element) {
    std::string storage;
    return stringOf(twxStyleRefOf(&element, storage));
}

std::string_view TwxXmlConverter::placemarkStyleRef(const TiXmlElement* element, std::string& storage) {
    storage = styleRefOf(*element).c_str();
    return storage;
}

std::string_view TwxXmlConverter::placemarkStyleRef(toolkit::XmlElementView element, std::string& storage) {
    return twxStyleRefOf(element, storage);
}

TwxStyle* TwxXmlConverter::findReferencedStyle(TwxStore& store, const TiXmlElement& element) {
    const String ref = styleRefOf(element);
    if (ref.isEmpty())
        return nullptr;
    return store.getStyle(TwxRef(normaliseReference(ref)));
}

void TwxXmlConverter::readStyleElement(TwxStore& store, const TiXmlElement& element) {
    if (findReferencedStyle(store, element))
        return;
    if (std::unique_ptr<TwxStyle> style = readStyle(element))
        store.addStyle(*style);
}

// ------------------------------------------------------------ coordinate systems

void TwxXmlConverter::readCoordSysElement(TwxStore& store, const TiXmlElement& element) {
    if (element.Attribute("href")) {
        // A reference to a system of the store: it adds nothing.
        return;
    }
    const char* idText = element.Attribute("id");
    TwxCoordSys coordSys(attributeText(element, "type") == "epsg" ? TwxCoordSys::kEpsg : TwxCoordSys::kDefinition,
                         elementText(element));
    coordSys.id = idText ? TwxUuid::fromText(String(idText)) : TwxUuid();
    store.addCoordSys(coordSys);
}

// ------------------------------------------------------------ markups

TwxRef TwxXmlConverter::normalisedReference(std::string_view text, ReferenceMemoSlot slot) {
    if (!session_)
        return TwxRef(normaliseReference(stringOf(text)));
    TwxXmlReadSession::ReferenceMemo& memo = session_->*slot;
    if (!memo.filled || memo.text != text) {
        memo.normalised = TwxRef(normaliseReference(stringOf(text)));
        memo.text = text;
        memo.filled = true;
    }
    return memo.normalised;
}

TwxXmlReadSession::IdSet* TwxXmlConverter::folderIds(const TwixieCollection& folder) {
    if (!session_)
        return nullptr;
    auto found = session_->ids.find(&folder);
    if (found != session_->ids.end())
        return &found->second;
    TwxXmlReadSession::IdSet& ids = session_->ids[&folder];
    for (const Twixie* twixie : folder)
        ids.emplace(twixie->getId());
    return &ids;
}

void TwxXmlConverter::readPlacemark(TwxStore& store, FolderSlot& slot, const TiXmlElement& element) {
    readPlacemarkOf(store, slot, &element);
}

template <class Element>
void TwxXmlConverter::readPlacemarkOf(TwxStore& store, FolderSlot& slot, Element element) {
    PlacemarkGeometry geometry = readGeometryOf(element);
    reportLeftOutParts(geometry, element);
    if (!geometry.unusable.empty()) {
        // Its parts, when it had some, were counted instead.
        if (geometry.leftOutParts.empty())
            reportSkippedPlacemark(geometry, element);
        return;
    }
    TwixieCollection& folder = folderOf(store, slot);
    ensureStoreTimestamp(store);
    if (folder.views().count() == 0)
        addDocumentView(store, folder);
    // The further parts of a MultiGeometry share the placemark's texts and
    // values: each is a copy of the markup read once, made before it takes
    // the first part's geometry, so a large description is held once
    // however many parts carry it.
    const bool hasMoreParts = !geometry.moreParts.empty();
    std::unique_ptr<Twixie> twixie =
        readTwixieOf(store, element, hasMoreParts ? nullptr : std::move(geometry.geometry));
    if (session_ && session_->trial)
        return;
    static const TwxUuid nilId = TwxUuid::nil();
    if (twixie->getId().equals(nilId))
        twixie->setId(TwxUuid());
    if (TwxXmlReadSession::IdSet* ids = folderIds(folder)) {
        if (!ids->emplace(twixie->getId()).second)
            return;
    } else if (containsTwixieWithId(folder, *twixie)) {
        return;
    }
    const std::unique_ptr<Twixie> partPrototype(hasMoreParts ? twixie->clone() : nullptr);
    if (hasMoreParts)
        twixie->setGeometry(geometry.geometry.release());
    // A copy names the coordinate system by its text: the parts take the
    // placemark's reference back.
    const String coordSysRef = twixie->coordSysRef();
    if (!folder.append(twixie.get()))
        throw std::bad_alloc();
    twixie.release();
    if (!partPrototype)
        return;
    // Each further part under a new id.
    TwxXmlReadSession::IdSet* ids = folderIds(folder);
    for (std::unique_ptr<TwxGeometry>& part : geometry.moreParts) {
        std::unique_ptr<Twixie> partTwixie(partPrototype->clone());
        partTwixie->setCoordSysRef(coordSysRef);
        partTwixie->setGeometry(part.release());
        partTwixie->setId(TwxUuid());
        if (ids)
            ids->emplace(partTwixie->getId());
        if (!folder.append(partTwixie.get()))
            throw std::bad_alloc();
        partTwixie.release();
    }
}

// A view of the store's first PDF document for a folder without views.
// Looked for once per folder and read: the store's resources do not change
// while a document is read.
void TwxXmlConverter::addDocumentView(TwxStore& store, TwixieCollection& folder) {
    if (session_ && !session_->documentViewTried.insert(&folder).second)
        return;
    std::unique_ptr<TwxCollection<String>> names(store.listResourceIds());
    for (const String* name : *names) {
        const int dot = name->rfind('.');
        if (dot < 0 || name->substring(unsigned(dot + 1)) != "pdf")
            continue;
        if (TwxResource* document = store.archive().getResource(*name))
            folder.addDocumentView(*document);
        return;
    }
}

// Counts and logs a placemark left out for its geometry, with the line of
// the element being read (the placemark, or the top-level element that
// holds it). A trial read reports nothing: the read that follows does.
template <class Element>
void TwxXmlConverter::reportSkippedPlacemark(const PlacemarkGeometry& geometry, Element element) {
    static const String kEmptySingular("Placemark with an empty geometry skipped");
    static const String kEmptyPlural("Placemarks with an empty geometry skipped");
    static const String kUnreadableSingular("Placemark with unreadable coordinates skipped");
    static const String kUnreadablePlural("Placemarks with unreadable coordinates skipped");
    if (session_ && session_->trial)
        return;
    TwxImportReport unkept;
    TwxImportReport& report = session_ && session_->report ? *session_->report : unkept;
    const int line = session_ ? session_->line : 0;
    const std::string name = excerptOf(childTextOf(element, "name").toStdString());
    const String detail(geometry.unusable + " in Placemark \"" + name + "\"");
    if (geometry.empty)
        report.leftOut(kEmptySingular, kEmptyPlural, line, detail);
    else
        report.leftOut(kUnreadableSingular, kUnreadablePlural, line, detail);
}

// Counts and logs the parts of a MultiGeometry left out, with the line and
// name as for a placemark. A trial read reports nothing.
template <class Element>
void TwxXmlConverter::reportLeftOutParts(const PlacemarkGeometry& geometry, Element element) {
    static const std::pair<String, String> kKinds[] = {
        {String("MultiGeometry part with an empty geometry skipped"),
         String("MultiGeometry parts with an empty geometry skipped")},
        {String("MultiGeometry part with unreadable coordinates skipped"),
         String("MultiGeometry parts with unreadable coordinates skipped")},
        {String("MultiGeometry part of an unread kind skipped"), String("MultiGeometry parts of an unread kind skipped")},
        {String("MultiGeometry part past the limits skipped"), String("MultiGeometry parts past the limits skipped")},
    };
    if (geometry.leftOutParts.empty() || (session_ && session_->trial))
        return;
    TwxImportReport unkept;
    TwxImportReport& report = session_ && session_->report ? *session_->report : unkept;
    const int line = session_ ? session_->line : 0;
    const std::string name = excerptOf(childTextOf(element, "name").toStdString());
    for (const LeftOutPart& part : geometry.leftOutParts) {
        const auto& [singular, plural] = kKinds[size_t(part.why)];
        report.leftOut(singular, plural, line, String(part.detail + " in Placemark \"" + name + "\""), part.count);
    }
}

template void TwxXmlConverter::readPlacemarkOf(TwxStore&, FolderSlot&, const TiXmlElement*);
template void TwxXmlConverter::readPlacemarkOf(TwxStore&, FolderSlot&, toolkit::XmlElementView);

std::unique_ptr<Twixie> TwxXmlConverter::readTwixie(TwxStore& store, const TiXmlElement& element) {
    return readTwixieOf(store, &element, readGeometryOf(&element).geometry);
}

template <class Element>
std::unique_ptr<Twixie> TwxXmlConverter::readTwixieOf(TwxStore& store, Element element,
                                                      std::unique_ptr<TwxGeometry> geometry) {
    std::unique_ptr<Twixie> twixie(Twixie::create(&store, false));
    if (!twixie)
        throw std::bad_alloc();
    if (const auto extendedData = firstChildOf(element, "ExtendedData"))
        readExtendedDataOf(extendedData, store, *twixie);
    const MarkupNames& names = markupNames();
    if (twixie->getTimestamp().isEmpty())
        twixie->setValue(names.schema, names.timestamp, store.getTimestamp());
    // The first revision is not written: it is the markup's own time.
    const String user = twixie->getUser();
    twixie->addRevision(TwxRevision(twixie->getId(), twixie->getTimestamp(), user));
    String modified;
    twixie->getValue(modified, names.schema, names.modified, String());
    if (!modified.isEmpty())
        twixie->addRevision(TwxRevision(TwxUuid(), modified, user));
    settleId(store, *twixie, element);
    readPlacemarkFields(store, *twixie, element, std::move(geometry));
    if (store_versions::compare(store.version(), store_versions::v1_0()) <= 0)
        readDescriptionLinks(*twixie, store);
    return twixie;
}

// The id of the markup's data; in documents older than 1.1 the id may live
// only in the description's image link ("...kvx.jpg?id=<id>\""). The
// description is taken from the element: the markup's own is read later,
// with the other fields, and would still be empty here.
template <class Element>
void TwxXmlConverter::settleId(const TwxStore& store, Twixie& twixie, Element element) {
    String idText;
    const int atOrBelow10 = store_versions::compare(store.version(), store_versions::v1_0());
    if (atOrBelow10 > 0)
        twixie.getValue(idText, markupNames().schema, markupNames().id, String());
    if (idText.isEmpty() && store_versions::compare(store.version(), store_versions::v1_1()) < 0) {
        static const String marker("kvx.jpg?id=");
        const String description = childTextOf(element, "description");
        const int start = description.find(marker);
        if (start >= 0) {
            const unsigned from = unsigned(start) + marker.length();
            const int end = description.find('"', from);
            if (end >= 0)
                idText = description.substring(from, unsigned(end) - from);
        }
    }
    if (!idText.isEmpty())
        twixie.setIdText(idText);
}

template <class Element>
void TwxXmlConverter::readPlacemarkFields(TwxStore& store, Twixie& twixie, Element element,
                                          std::unique_ptr<TwxGeometry> geometry) {
    if (const char* id = attributeOf(element, "id"))
        twixie.setIdText(String(id));
    twixie.setSnippet(firstChildOf(element, "snippet") ? childTextOf(element, "snippet")
                                                       : childTextOf(element, "Snippet"));
    twixie.setDescription(childTextOf(element, "description"));
    twixie.setName(childTextOf(element, "name"));
    std::string storage;
    const std::string_view styleRef = placemarkStyleRef(element, storage);
    if (!styleRef.empty())
        twixie.setStyle(*store.getStyle(normalisedReference(styleRef, &TwxXmlReadSession::styleReference)));
    if (const auto coordSys = firstChildOf(element, "CoordSys")) {
        const char* href = attributeOf(coordSys, "href");
        if (href && *href)
            twixie.setCoordSys(store.findCoordSys(normalisedReference(href, &TwxXmlReadSession::coordSysReference)));
    }
    twixie.setGeometry(geometry.release());
    if (const auto tags = firstChildOf(element, "tags")) {
        for (auto tag = firstChildOf(tags); tag; tag = nextSiblingOf(tag)) {
            if (!appendText(twixie.tags(), textOf(tag)))
                throw std::bad_alloc();
        }
    }
}

std::unique_ptr<TwxGeometry> TwxXmlConverter::readGeometry(const TiXmlElement& placemark) {
    return std::move(readGeometryOf(&placemark).geometry);
}

namespace {

// The geometry elements read as one point, line or polygon, in the order a
// placemark's children are looked for.
constexpr const char* kSingleGeometries[] = {"Point", "LineString", "Polygon", "LinearRing"};

template <class Element>
bool isSingleGeometry(Element element) {
    for (const char* name : kSingleGeometries)
        if (isNamed(element, name))
            return true;
    return false;
}

// The name of the element when it is a geometry kind that is not read.
template <class Element>
const char* unreadKindOf(Element element) {
    for (const char* name : kUnreadGeometries)
        if (isNamed(element, name))
            return name;
    return nullptr;
}

void warnUnread(const char* kind) {
    toolkit::Logger::get(kPlacemarksLoggerName)
        ->warning(String(toolkit::translate("Unsupported geometry: ")) + kind, "TwxXmlConverter::readGeometry",
                  __LINE__);
}

// A Point, LineString, Polygon (its outer ring) or bare LinearRing (a
// closed line, as other readers take it for a line).
template <class Element>
TwxXmlConverter::PlacemarkGeometry singleGeometryOf(Element element) {
    std::string storage;
    if (isNamed(element, "Point"))
        return pointOf(coordinatesText(element, storage));
    if (isNamed(element, "LineString"))
        return geometryOf<TwxPolyLine>("LineString", coordinatesText(element, storage));
    if (isNamed(element, "LinearRing"))
        return ringOf<TwxPolyLine>("LinearRing", coordinatesText(element, storage));
    const auto outer = firstChildOf(element, "outerBoundaryIs");
    const auto ring = outer ? firstChildOf(outer, "LinearRing") : decltype(outer)();
    return ringOf<TwxPolygon>("Polygon", ring ? coordinatesText(ring, storage) : std::string_view());
}

// The parts of a MultiGeometry, nested ones in their place, and the parts
// left out, in document order.
struct MultiGeometryWalk {
    std::vector<std::unique_ptr<TwxGeometry>> parts;
    std::vector<TwxXmlConverter::LeftOutPart> leftOut;
    // Part elements met, read or not (what kMaxMultiGeometryParts bounds).
    size_t met = 0;
    // Parts met past kMaxMultiGeometryParts, passed over unread.
    int pastCount = 0;
};

// Walks the children of a MultiGeometry at depth (the outermost at 1).
template <class Element>
void walkMultiGeometry(Element multi, int depth, MultiGeometryWalk& walk) {
    using Why = TwxXmlConverter::PartLeftOut;
    for (auto child = firstChildOf(multi); child; child = nextSiblingOf(child)) {
        if (isNamed(child, "MultiGeometry")) {
            if (depth < kMaxMultiGeometryDepth)
                walkMultiGeometry(child, depth + 1, walk);
            else
                walk.leftOut.push_back({Why::kPastLimits,
                                        "MultiGeometry nested deeper than " +
                                            std::to_string(kMaxMultiGeometryDepth) + " levels"});
            continue;
        }
        const bool single = isSingleGeometry(child);
        const char* unread = single ? nullptr : unreadKindOf(child);
        if (!single && !unread)
            continue;
        if (walk.met++ >= kMaxMultiGeometryParts) {
            ++walk.pastCount;
            continue;
        }
        if (unread) {
            walk.leftOut.push_back({Why::kUnreadKind, unread});
            continue;
        }
        TwxXmlConverter::PlacemarkGeometry part = singleGeometryOf(child);
        if (part.geometry)
            walk.parts.push_back(std::move(part.geometry));
        else
            walk.leftOut.push_back({part.empty ? Why::kEmpty : Why::kUnreadable, std::move(part.unusable)});
    }
}

// The first usable part of a MultiGeometry as the geometry, the others as
// further parts, with the parts left out. Without a usable part the
// placemark is unusable, but for one whose parts are all of kinds that are
// not read: it keeps no geometry, as it would with such a kind alone.
template <class Element>
TwxXmlConverter::PlacemarkGeometry multiGeometryOf(Element multi) {
    using Why = TwxXmlConverter::PartLeftOut;
    MultiGeometryWalk walk;
    walkMultiGeometry(multi, 1, walk);
    if (walk.pastCount > 0)
        walk.leftOut.push_back({Why::kPastLimits,
                                "beyond the first " + std::to_string(kMaxMultiGeometryParts) + " parts",
                                walk.pastCount});
    TwxXmlConverter::PlacemarkGeometry result;
    if (!walk.parts.empty()) {
        result.geometry = std::move(walk.parts.front());
        result.moreParts.reserve(walk.parts.size() - 1);
        for (size_t i = 1; i < walk.parts.size(); ++i)
            result.moreParts.push_back(std::move(walk.parts[i]));
        result.leftOutParts = std::move(walk.leftOut);
        return result;
    }
    if (walk.leftOut.empty()) {
        result.unusable = "empty MultiGeometry";
        result.empty = true;
        return result;
    }
    const auto unreadKind = [](const TwxXmlConverter::LeftOutPart& part) { return part.why == Why::kUnreadKind; };
    if (std::all_of(walk.leftOut.begin(), walk.leftOut.end(), unreadKind)) {
        warnUnread(walk.leftOut.front().detail.c_str());
        return result;
    }
    result.unusable = "MultiGeometry without a usable part";
    result.leftOutParts = std::move(walk.leftOut);
    return result;
}

} // namespace

template <class Element>
TwxXmlConverter::PlacemarkGeometry TwxXmlConverter::readGeometryOf(Element placemark) {
    for (const char* name : kSingleGeometries) {
        if (const auto geometry = firstChildOf(placemark, name))
            return singleGeometryOf(geometry);
    }
    if (const auto multi = firstChildOf(placemark, "MultiGeometry"))
        return multiGeometryOf(multi);
    const char* unread = "Unknown";
    for (const char* name : kUnreadGeometries) {
        if (firstChildOf(placemark, name)) {
            unread = name;
            break;
        }
    }
    warnUnread(unread);
    return PlacemarkGeometry();
}

// ------------------------------------------------------------ views

void TwxXmlConverter::readViews(TwxStore& store, FolderSlot& slot, const TiXmlElement& element) {
    TwixieCollection& folder = folderOf(store, slot);
    if (const char* initial = element.Attribute("initial"))
        folder.initialView = String(initial);
    int position = 0;
    for (const TiXmlElement* viewElement = element.FirstChildElement("view"); viewElement;
         viewElement = viewElement->NextSiblingElement("view"), ++position) {
        const char* name = viewElement->Attribute("name");
        auto view = std::make_unique<TwxView>(name ? String(name) : String::format("view%d", position));
        view->filter = childText(*viewElement, "filter");
        if (const TiXmlElement* frames = viewElement->FirstChildElement("frames")) {
            for (const TiXmlElement* frameElement = frames->FirstChildElement("frame"); frameElement;
                 frameElement = frameElement->NextSiblingElement("frame"))
                appendFrame(*frameElement, *view);
        }
        if (!folder.views().append(view.get()))
            throw std::bad_alloc();
        view.release();
    }
}

// A frame names its map frame by id, or by document, page and index. The
// index is read from `mapframe`, or from `frame` as the writer writes it.
void TwxXmlConverter::appendFrame(const TiXmlElement& element, TwxView& view) {
    auto frame = std::make_unique<TwxViewFrame>();
    const String frameId = attributeText(element, "frameId");
    if (!frameId.isEmpty()) {
        frame->frameId = TwxUuid::fromText(frameId);
    } else {
        if (const char* doc = element.Attribute("doc"))
            frame->docId = TwxUuid::fromText(String(doc));
        if (const char* page = element.Attribute("page"))
            frame->page = boundedNumber(String(page));
        const char* index = element.Attribute("mapframe");
        if (!index)
            index = element.Attribute("frame");
        if (index)
            frame->mapframeIndex = boundedNumber(String(index));
    }
    if (!view.frames().append(frame.get()))
        throw std::bad_alloc();
    frame.release();
}

} // namespace vantorel::twx
