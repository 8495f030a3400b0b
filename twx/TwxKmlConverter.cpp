#include "twx/TwxKmlConverter.h"

#include "geokit/CoordSys.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/XmlReader.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxReprojection.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlOut.h"

#include <tinyxml.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace vantorel::twx {

using toolkit::String;
using toolkit::XmlReader;

namespace {

// Where KML viewers fetch the balloons' icons ("kvx.jpg" and one image per
// content type): a deployment setting.
const char* const kIconServerAddress = "http://icons.vantorel.invalid/kml_icons/";

const char* const kKmlNamespace = "http://www.opengis.net/kml/2.2";
// Earlier KML versions' namespaces begin so ("http://earth.google.com/kml/2.1").
const char* const kEarlierKmlNamespaceStart = "http://earth.google.com/kml/";
const char* const kSnippetText = "Exported by Vantorel Technologies";
const char* const kTitleText = "Pinlore";
const char* const kNoteIconName = "RovUder";
// The markup schema whose presence marks a document of store version 1.0.
const char* const kVersionOneSchemaId = "twx/twixie/1.0";
// Records of the markup's own built-in schema are not shown in balloons.
const char* const kOwnRecordSchemaId = "twx/twixie/1.2";
const char* const kKmlLoggerName = "Twx.Converter.Kml";

bool isKmlNamespace(const std::string& uri) {
    return uri == kKmlNamespace || uri.rfind(kEarlierKmlNamespaceStart, 0) == 0;
}

// An element holding one text child, up to the text's first NUL (even an
// empty one: "<name></name>").
void putTextElement(IXmlOut& out, const char* name, const String& text) {
    out.startElement(name);
    out.text(text.c_str());
    out.endElement();
}

// Drops the characters XML 1.0 forbids (controls other than tab, line feed
// and carriage return): a note's terminating NUL, say, would make the whole
// document malformed.
String withoutForbiddenCharacters(const String& text) {
    std::string kept;
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            kept += c;
    }
    return String(kept.c_str());
}

// The text as CDATA sections of the open element, split at every "]]>"
// (which would end a single section early): "a]]>b" becomes "a]]" and
// ">b", which readers join back.
void putCdata(IXmlOut& out, const std::string& text) {
    const std::string_view whole(text.c_str());
    size_t start = 0;
    for (size_t end = whole.find("]]>"); end != std::string::npos; end = whole.find("]]>", end + 1)) {
        out.cdata(whole.substr(start, end + 2 - start));
        start = end + 2;
    }
    out.cdata(whole.substr(start));
}

String fieldRow(const String& name, const String& value) {
    return "<tr><td align='right' nowrap='true'><strong>" + name + ":</strong></td><td>" + value + "</td></tr>";
}

// The text of a note's bytes, up to a terminating NUL.
String noteText(const TwxResource& resource) {
    const auto* data = reinterpret_cast<const char*>(resource.data());
    if (!data)
        return String();
    std::string text(data, resource.size());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return String(text.c_str());
}

String attachmentHtml(TwxAttachment& attachment) {
    TwxResource* resource = nullptr;
    try {
        resource = attachment.getResource();
    } catch (const TwxException&) {
        // A link to a resource the store lacks shows nothing.
    }
    if (!resource)
        return String();
    String html = String("<br /><hr /><img src='") + kIconServerAddress;
    const String idText = resource->id().toText();
    if (isNoteContentType(resource->contentType())) {
        html += String(kNoteIconName) + ".jpg?id=" + idText + "'><font size='3'>" + noteText(*resource) + "</font>";
    } else {
        const toolkit::Path path(resource->getName());
        html += resource->contentType() + ".jpg?id=" + idText + "'><font size='3'><a href='" + path.text() + "'> " +
                path.baseName() + "</a> </font>";
    }
    return html;
}

// The rows of one form record: the schema's name as heading, then every
// field of the schema with the record's value.
String recordRows(const TwxSchemaData& record, const TwxStore& store) {
    TwxSchema* schema = nullptr;
    try {
        schema = store.getSchema(record.schemaUrl);
    } catch (const TwxException&) {
        // A record of a schema the store lacks has no names to show.
    }
    if (!schema)
        return String();
    String rows = "<tr><td align='center' colspan='2'><strong>" + schema->name + "</strong></td></tr>";
    const std::unique_ptr<TwxCollection<TwxSchemaField>> fields(schema->getAllFields(false));
    for (const TwxSchemaField* field : *fields) {
        const TwxDataValue* value = record.values().find(field->name);
        rows += fieldRow(field->name, value ? value->text : String());
    }
    return rows;
}

// A KML `Placemark` of the markup with the given geometry (see
// TwxKmlConverter::placemarkElement). The geometry element comes from
// geometryBuilder when one is given (a converter that may build its own),
// else straight from putGeometryElement with the coordinates scratch space.
void putKmlPlacemark(IXmlOut& out, TwxKmlConverter& converter, const Twixie& twixie, const TwxGeometry* geometry,
                     TwxXmlConverter* geometryBuilder, std::string& coordinates) {
    out.startElement("Placemark");
    putTextElement(out, "name", twixie.getName());
    putTextElement(out, "snippet", kSnippetText);
    out.startElement("description");
    putCdata(out, withoutForbiddenCharacters(converter.balloonHtml(twixie)).toStdString());
    out.endElement();
    if (const TwxStyle* style = twixie.getStyle()) {
        static const String nilIdText = TwxUuid::nil().toText();
        if (!style->id.isEmpty() && style->id != nilIdText)
            putTextElement(out, "styleUrl", "#" + style->id);
    }
    if (geometry && geometry->kind() != TwxGeometry::kNone) {
        if (!geometryBuilder) {
            putGeometryElement(out, *geometry, coordinates, RingOutput::kClosed);
        } else if (std::unique_ptr<TiXmlElement> element = geometryBuilder->geometryElement(*geometry)) {
            out.element(std::move(element));
        }
    }
    out.endElement();
}

} // namespace

TwxKmlConverter::TwxKmlConverter() = default;
TwxKmlConverter::~TwxKmlConverter() = default;

String TwxKmlConverter::getDescription() const {
    return String("TwxKmlConverter");
}

String TwxKmlConverter::getFormatName() const {
    return kKmlFormatName;
}

// ------------------------------------------------------------ reading

std::unique_ptr<TwxStyle> TwxKmlConverter::readStyle(const TiXmlElement& element) {
    std::unique_ptr<TwxStyle> style = TwxXmlConverter::readStyle(element);
    const TiXmlElement* iconElement = element.FirstChildElement("IconStyle");
    auto* icon = dynamic_cast<TwxIconStyle*>(style.get());
    if (!icon || !iconElement)
        return style;
    if (!iconElement->FirstChildElement("hotSpot")) {
        // KML places an icon by its middle unless it says otherwise.
        icon->hotSpotX = 0.5;
        icon->hotSpotY = 0.5;
        icon->xUnits = "fraction";
        icon->yUnits = "fraction";
        return style;
    }
    if (String(icon->xUnits).toLower() == "fraction")
        icon->hotSpotX += 0.5;
    if (String(icon->yUnits).toLower() == "fraction")
        icon->hotSpotY += 0.5;
    return style;
}

bool TwxKmlConverter::isRootElement(XmlReader& reader, std::string& prefix) {
    return isKmlRoot(reader, prefix);
}

bool isStoreRoot(XmlReader& reader, std::string& prefix) {
    prefix.clear();
    return TwxXmlConverter::isTwxRoot(reader) || TwxKmlConverter::isKmlRoot(reader, prefix);
}

// The root's prefix bound to the KML namespace, with its colon: the root's
// own ("kml:" of `<kml:kml xmlns:kml="...">`), else "kml:" when the root
// declares it for the KML namespace; empty when neither.
bool TwxKmlConverter::isKmlRoot(XmlReader& reader, std::string& prefix) {
    prefix.clear();
    const std::string name = reader.name().toStdString();
    const size_t colon = name.find(':');
    const std::string ownPrefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    if (name.substr(colon == std::string::npos ? 0 : colon + 1) != "kml")
        return false;
    const std::string candidate = ownPrefix.empty() ? std::string("kml") : ownPrefix;
    if (isKmlNamespace(reader.getAttribute(String(("xmlns:" + candidate).c_str())).toStdString()))
        prefix = candidate + ":";
    return ownPrefix.empty() || !prefix.empty();
}

// KML 2.2 lets the root hold its feature (a Placemark, a Folder) without a
// `Document`: the root stands for the document, and the walk enters the
// `Document` it holds.
bool TwxKmlConverter::readHeader(TwxStore& store, XmlReader& reader) {
    std::string prefix;
    if (!moveToFirstElement(reader) || !isRootElement(reader, prefix))
        return false;
    dropElementPrefix(prefix);
    store.setVersion(store_versions::v0_0());
    repairLegacyPackage(store);
    return true;
}

// Element names are compared in place: every placemark passes through the
// dispatch, and a text made of its name would cost an allocation each.
bool TwxKmlConverter::readDocumentChild(TwxStore& store, const TiXmlElement& element) {
    const std::string_view name(element.Value());
    if (name == "Document")
        return readNestedContainer(store, element);
    if (name == "Schema" && attributeText(element, "id") == kVersionOneSchemaId)
        store.setVersion(store_versions::v1_0());
    if (name == "styleUrl") {
        // Names a style of the store: nothing new to add.
        readStyleElement(store, element);
        return true;
    }
    return TwxXmlConverter::readDocumentChild(store, element);
}

bool TwxKmlConverter::readFolderChild(TwxStore& store, FolderSlot& slot, const TiXmlElement& element) {
    const std::string_view name(element.Value());
    if (name == "LatLonAltBox")
        store.setVersion(store_versions::v0_1());
    if (name == "Folder" || name == "Document")
        return readNestedContainer(store, element);
    return TwxXmlConverter::readFolderChild(store, slot, element);
}

// A folder or document inside a folder or document is a folder of its own,
// named by its `name` as a folder is. The schemas and styles a document
// shares are the store's, as those of the outer document are.
bool TwxKmlConverter::readNestedContainer(TwxStore& store, const TiXmlElement& element) {
    const bool document = std::string_view(element.Value()) == "Document";
    FolderSlot inner;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name(child->Value());
        const bool shared = document && (name == "Schema" || name == "Style");
        if (!(shared ? readDocumentChild(store, *child) : readFolderChild(store, inner, *child)))
            return false;
    }
    return true;
}

String TwxKmlConverter::styleRefOf(const TiXmlElement& element) {
    return childText(element, "styleUrl");
}

TwxStyle* TwxKmlConverter::findReferencedStyle(TwxStore& store, const TiXmlElement& element) {
    String text = elementText(element);
    text.trim();
    if (text.isEmpty())
        return nullptr;
    return store.getStyle(TwxRef(normaliseReference(text)));
}

// ------------------------------------------------------------ writing

bool TwxKmlConverter::writeDocument(TwxStore& store, toolkit::XmlWriter& writer) {
    writer.startDocument("1.0", "UTF-8", String());
    writer.startElement("kml");
    writer.writeAttribute("xmlns", kKmlNamespace);
    writer.startElement("Document");

    store.styles().forEach([&writer](const String&, TwxStyle* style) {
        const std::unique_ptr<TiXmlElement> element = styleElement(*style, 0.5);
        // A plain style has nothing to write.
        if (element && element->FirstChildElement())
            writeElement(writer, *element);
    });

    // Copies are re-expressed, so the store keeps its markups; the pool's
    // unit is held while markups of one system follow one another.
    TwxReprojector reprojector(geokit::CoordSys::wgs84());
    // Without a converter of another type, which may build geometry of its
    // own, placemarks are formatted straight into text.
    std::unique_ptr<XmlTextBatch> batch;
    std::string coordinates;
    if (typeid(*this) == typeid(TwxKmlConverter))
        batch = std::make_unique<XmlTextBatch>(writer);
    const std::unique_ptr<TwixieCollection> twixies(store.getAllTwixies());
    for (const Twixie* twixie : *twixies) {
        // Only the geometry is re-expressed, in a copy.
        const std::unique_ptr<TwxGeometry> geometry = twixie->geometry() ? twixie->geometry()->clone() : nullptr;
        if (reprojector.reprojectGeometry(*twixie, geometry.get()) == TwxReprojector::Outcome::kFailed) {
            toolkit::Logger::get(kKmlLoggerName)
                ->warning("The markup " + twixie->getId().toText() + " is not written: it does not convert to WGS 84.",
                          __func__, __LINE__);
            continue;
        }
        if (batch) {
            putKmlPlacemark(batch->out(), *this, *twixie, geometry.get(), nullptr, coordinates);
            batch->elementDone();
        } else {
            writeElement(writer, *kmlPlacemark(*twixie, geometry.get()));
        }
    }
    if (batch)
        batch->flush();
    reprojector.release();

    writer.endElement();
    writer.endElement();
    return true;
}

std::unique_ptr<TiXmlElement> TwxKmlConverter::geometryElement(const TwxGeometry& geometry) {
    TiXmlTreeOut tree;
    std::string coordinates;
    putGeometryElement(tree, geometry, coordinates, RingOutput::kClosed);
    return tree.take();
}

std::unique_ptr<TiXmlElement> TwxKmlConverter::placemarkElement(const Twixie& twixie) {
    return kmlPlacemark(twixie, twixie.geometry());
}

std::unique_ptr<TiXmlElement> TwxKmlConverter::kmlPlacemark(const Twixie& twixie, const TwxGeometry* geometry) {
    TiXmlTreeOut tree;
    std::string coordinates;
    putKmlPlacemark(tree, *this, twixie, geometry, this, coordinates);
    return tree.take();
}

void TwxKmlConverter::reprojectToWgs84(const TwixieComparer* comparer, TwxStore& store) {
    reprojectTwixies(store, comparer, geokit::CoordSys::wgs84().toWkt());
}

String TwxKmlConverter::balloonHtml(const Twixie& twixie) {
    String html = String("<br /><img src='") + kIconServerAddress + "kvx.jpg?id=" + twixie.getId().toText() +
                  "'/><br /><hr />";
    html += "<table>";
    if (twixie.getName().isEmpty())
        html += String("<tr><td colspan='2' align='center'><font size='3'><strong>") + kTitleText +
                "</strong></font></td></tr>";
    if (!twixie.getSnippet().isEmpty())
        html += "<tr><td align='right' nowrap='true'><strong>Subject:</strong></td><td>" + twixie.getSnippet() +
                "</td></tr>";
    if (!twixie.getDescription().isEmpty())
        html += "<tr><td align='right' nowrap='true'><strong>Comment:</strong></td><td>" + twixie.getDescription() +
                "</td></tr>";
    for (const TwxSchemaField* field : twixie.ownSchema().fields())
        html += fieldRow(field->name, twixie.findValue(field->name));
    if (TwxStore* store = twixie.store()) {
        for (const TwxSchemaData* record : twixie.schemaData()) {
            if (record->schemaId != kOwnRecordSchemaId)
                html += recordRows(*record, *store);
        }
    }
    html += "</table>";
    // Attachments resolve their resources on first use.
    auto& attachments = const_cast<TwxAttachmentCollection&>(twixie.attachments());
    for (TwxAttachment* attachment : attachments)
        html += attachmentHtml(*attachment);
    html += "<hr />";
    return html;
}

} // namespace vantorel::twx
