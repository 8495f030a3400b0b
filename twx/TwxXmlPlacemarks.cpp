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
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlConverter.h"
#include "twx/TwxXmlReadSession.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

constexpr const char* kPlacemarksLoggerName = "Twx.Converter.Xml";
// Geometry kinds a placemark may hold that this reader does not read.
constexpr const char* kUnreadGeometries[] = {"MultiGeometry", "LinearRing", "gx:MultiTrack", "gx:Track", "Model"};

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The coordinates of an element's `coordinates` child: tuples separated by
// any run of white space (other programs separate them by line breaks).
std::unique_ptr<TwxCoordCollection> coordinatesOf(const TiXmlElement& element) {
    auto coordinates = std::make_unique<TwxCoordCollection>(true);
    const TiXmlElement* child = element.FirstChildElement("coordinates");
    if (!child)
        return coordinates;
    const String text = elementText(*child);
    const char* p = text.c_str();
    std::string piece;
    while (*p) {
        while (isXmlSpace(*p))
            ++p;
        const char* start = p;
        while (*p && !isXmlSpace(*p))
            ++p;
        if (p == start)
            break;
        piece.assign(start, size_t(p - start));
        auto coord = std::make_unique<TwxCoord>(parseCoordChars(piece.c_str()));
        if (!coordinates->append(coord.get()))
            throw std::bad_alloc();
        coord.release();
    }
    return coordinates;
}

// Moves every coordinate into the geometry's own collection.
template <class Geometry>
std::unique_ptr<TwxGeometry> geometryWith(TwxCoordCollection& coordinates) {
    auto geometry = std::make_unique<Geometry>();
    for (uint32_t i = 0; i < coordinates.count(); ++i) {
        auto copy = std::make_unique<TwxCoord>(*coordinates.itemAt(i));
        if (!geometry->coordinates().append(copy.get()))
            throw std::bad_alloc();
        copy.release();
    }
    return geometry;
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
    if (const TiXmlElement* style = element.FirstChildElement("Style")) {
        if (const char* href = style->Attribute("href"))
            return String(href);
    }
    if (element.FirstChildElement("styleUrl"))
        return childText(element, "styleUrl");
    return String();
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
    TwixieCollection& folder = folderOf(store, slot);
    ensureStoreTimestamp(store);
    if (folder.views().count() == 0)
        addDocumentView(store, folder);
    std::unique_ptr<Twixie> twixie = readTwixie(store, element);
    if (session_ && session_->trial)
        return;
    if (twixie->getId().equals(TwxUuid::nil()))
        twixie->setId(TwxUuid());
    if (TwxXmlReadSession::IdSet* ids = folderIds(folder)) {
        if (!ids->emplace(twixie->getId()).second)
            return;
    } else if (containsTwixieWithId(folder, *twixie)) {
        return;
    }
    if (!folder.append(twixie.get()))
        throw std::bad_alloc();
    twixie.release();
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

std::unique_ptr<Twixie> TwxXmlConverter::readTwixie(TwxStore& store, const TiXmlElement& element) {
    std::unique_ptr<Twixie> twixie(Twixie::create(&store, false));
    if (!twixie)
        throw std::bad_alloc();
    if (const TiXmlElement* extendedData = element.FirstChildElement("ExtendedData"))
        readExtendedData(*extendedData, store, *twixie);
    if (twixie->getTimestamp().isEmpty())
        twixie->setValue(schema_ids::kTwixie, "timestamp", store.getTimestamp());
    // The first revision is not written: it is the markup's own time.
    const String user = twixie->getUser();
    twixie->addRevision(TwxRevision(twixie->getId(), twixie->getTimestamp(), user));
    String modified;
    twixie->getValue(modified, schema_ids::kTwixie, "modified", String());
    if (!modified.isEmpty())
        twixie->addRevision(TwxRevision(TwxUuid(), modified, user));
    settleId(store, *twixie, element);
    readPlacemarkFields(store, *twixie, element);
    if (store_versions::compare(store.version(), store_versions::v1_0()) <= 0)
        readDescriptionLinks(*twixie, store);
    return twixie;
}

// The id of the markup's data; in documents older than 1.1 the id may live
// only in the description's image link ("...kvx.jpg?id=<id>\""). The
// description is taken from the element: the markup's own is read later,
// with the other fields, and would still be empty here.
void TwxXmlConverter::settleId(const TwxStore& store, Twixie& twixie, const TiXmlElement& element) {
    String idText;
    const int atOrBelow10 = store_versions::compare(store.version(), store_versions::v1_0());
    if (atOrBelow10 > 0)
        twixie.getValue(idText, schema_ids::kTwixie, "id", String());
    if (idText.isEmpty() && store_versions::compare(store.version(), store_versions::v1_1()) < 0) {
        static const String marker("kvx.jpg?id=");
        const String description = childText(element, "description");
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

void TwxXmlConverter::readPlacemarkFields(TwxStore& store, Twixie& twixie, const TiXmlElement& element) {
    if (const char* id = element.Attribute("id"))
        twixie.setIdText(String(id));
    twixie.setSnippet(element.FirstChildElement("snippet") ? childText(element, "snippet")
                                                           : childText(element, "Snippet"));
    twixie.setDescription(childText(element, "description"));
    twixie.setName(childText(element, "name"));
    const String styleRef = styleRefOf(element);
    if (!styleRef.isEmpty())
        twixie.setStyle(*store.getStyle(TwxRef(normaliseReference(styleRef))));
    if (const TiXmlElement* coordSys = element.FirstChildElement("CoordSys")) {
        const String href = attributeText(*coordSys, "href");
        if (!href.isEmpty())
            twixie.setCoordSys(store.findCoordSys(TwxRef(normaliseReference(href))));
    }
    twixie.setGeometry(readGeometry(element).release());
    if (const TiXmlElement* tags = element.FirstChildElement("tags")) {
        for (const TiXmlElement* tag = tags->FirstChildElement(); tag; tag = tag->NextSiblingElement()) {
            if (!appendText(twixie.tags(), elementText(*tag)))
                throw std::bad_alloc();
        }
    }
}

std::unique_ptr<TwxGeometry> TwxXmlConverter::readGeometry(const TiXmlElement& placemark) {
    if (const TiXmlElement* point = placemark.FirstChildElement("Point")) {
        const std::unique_ptr<TwxCoordCollection> coordinates = coordinatesOf(*point);
        const TwxCoord first = coordinates->count() > 0 ? *coordinates->itemAt(0) : TwxCoord();
        return std::make_unique<TwxPoint>(first.x, first.y, first.z);
    }
    if (const TiXmlElement* line = placemark.FirstChildElement("LineString")) {
        const std::unique_ptr<TwxCoordCollection> coordinates = coordinatesOf(*line);
        return geometryWith<TwxPolyLine>(*coordinates);
    }
    if (const TiXmlElement* polygon = placemark.FirstChildElement("Polygon")) {
        const TiXmlElement* outer = polygon->FirstChildElement("outerBoundaryIs");
        const TiXmlElement* ring = outer ? outer->FirstChildElement("LinearRing") : nullptr;
        std::unique_ptr<TwxCoordCollection> coordinates =
            ring ? coordinatesOf(*ring) : std::make_unique<TwxCoordCollection>(true);
        // A ring without coordinates is refused: itemAt throws "OutOfRange".
        const TwxCoord& first = *coordinates->itemAt(0);
        if (!coordinates->itemAt(coordinates->count() - 1)->equals(first)) {
            auto closing = std::make_unique<TwxCoord>(first);
            if (!coordinates->append(closing.get()))
                throw std::bad_alloc();
            closing.release();
        }
        return geometryWith<TwxPolygon>(*coordinates);
    }
    const char* unread = "Unknown";
    for (const char* name : kUnreadGeometries) {
        if (placemark.FirstChildElement(name)) {
            unread = name;
            break;
        }
    }
    toolkit::Logger::get(kPlacemarksLoggerName)
        ->warning(String(toolkit::translate("Unsupported geometry: ")) + unread, "TwxXmlConverter::readGeometry",
                  __LINE__);
    return nullptr;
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
