// The TWX converter's writing side: the document, folders, markups and the
// element builders the KML converter shares.
//
// The frame of the document goes through the streaming XmlWriter. The
// markups, the bulk of a document, are formatted straight into compact text
// (see TwxXmlOut.h) and handed to the writer in batches; the few elements
// of the document's head are built as small TinyXML trees, printed
// compactly and written raw. A converter derived from this one that builds
// its own placemark or geometry trees gets them printed the same way, so
// memory stays proportional to the largest single element either way.
// Every text and attribute value is made safe on its way in, so nothing
// XML 1.0 forbids (control characters, the NUL a text note's bytes end
// with, ill-formed UTF-8) reaches the file.

#include "toolkit/NumberText.h"
#include "toolkit/String.h"
#include "toolkit/Translate.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxException.h"
#include "twx/TwxFiles.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"
#include "twx/TwxXmlConverter.h"
#include "twx/TwxXmlOut.h"

#include <tinyxml.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

const char* const kDumpSource = "vantorel::twx::TwxXmlConverter::dumpResources";
const char* const kFormatVersion = "1.2";

// The index is a schema field's numeric type, so the order of the names is part of the format: 0
// is xsd:string and 7 is xsd:bool. Moving an entry would change what existing type numbers are
// written as.
const char* const kTypeNames[] = {"xsd:string", "xsd:int",    "xsd:uint",   "xsd:short",
                                  "xsd:ushort", "xsd:float",  "xsd:double", "xsd:bool"};
// Indexed by a field's control number, like the types above. TwxSchemaField::kEntry must stay a
// valid index here, because controlWord falls back to it.
const char* const kControlWords[] = {"checkbox", "radiobutton", "textbox", "listbox", "combobox"};

// A number outside the table is written as a string field: 7 gives xsd:bool, while 8 or -1 gives
// xsd:string.
const char* typeName(int32_t type) {
    return type >= 0 && type < int32_t(std::size(kTypeNames)) ? kTypeNames[type] : kTypeNames[0];
}

const char* controlWord(int32_t control) {
    return control >= 0 && control < int32_t(std::size(kControlWords)) ? kControlWords[control]
                                                                         : kControlWords[TwxSchemaField::kEntry];
}

const char* boolText(bool value) { return value ? "true" : "false"; }

String decimalText(int32_t value) { return String::format("%d", value); }

// Appends the bytes without the characters XML 1.0 does not allow: control
// characters other than tab, line feed and carriage return (the NUL
// included) and U+FFFE, U+FFFF are dropped; an ill-formed UTF-8 byte
// becomes U+FFFD. True when that changed anything.
bool appendXmlSafe(std::string_view bytes, std::string& safe) {
    // Room for the usual case, where nothing grows. Each ill-formed byte becomes three bytes, so
    // the string may still have to grow beyond this.
    safe.reserve(safe.size() + bytes.size());
    bool changed = false;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // ASCII is settled byte by byte here; just the bytes from 0x80 up need the UTF-8 check
        // below.
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                safe += char(c);
            else
                changed = true;
            ++i;
            continue;
        }
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        // The number of bytes left goes along, so a sequence cut off by the end of the text is not
        // read past it. Zero stands for ill-formed.
        const size_t length = size_t(toolkit::utf8::validLength(at, at + (bytes.size() - i)));
        if (length == 0) {
            safe += "\xEF\xBF\xBD";
            changed = true;
            // One byte is consumed, not the length its lead byte promised, so a valid character
            // right behind a broken one is still found. Two stray bytes in a row give two U+FFFD.
            ++i;
            continue;
        }
        // In UTF-8 U+FFFE is EF BF BE and U+FFFF is EF BF BF, so the third byte decides. The
        // length of 3 is tested first, which keeps the reads at i + 1 and i + 2 inside the text.
        if (length == 3 && c == 0xEF && static_cast<unsigned char>(bytes[i + 1]) == 0xBF &&
            static_cast<unsigned char>(bytes[i + 2]) >= 0xBE) {
            changed = true; // U+FFFE or U+FFFF
        } else {
            safe.append(bytes.data() + i, length);
        }
        i += length;
    }
    return changed;
}

// Whether the bytes are printable ASCII, tab, line feed or carriage
// return: text that is safe as it stands.
bool isPlainText(std::string_view bytes) {
    // A quick test that lets most values skip the copy in appendXmlSafe. Well-formed UTF-8 beyond
    // ASCII also answers false; it merely takes the slower way and comes out the same.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte >= 0x80)
            return false;
    }
    return true;
}

// The text without what XML 1.0 forbids (see appendXmlSafe); well-formed
// text comes back unchanged.
String xmlSafeText(const String& text) {
    const std::string bytes = text.toStdString();
    std::string safe;
    // The copy is filled even when nothing had to change; the returned flag decides whether it or
    // the original text is handed back.
    return appendXmlSafe(bytes, safe) ? String(safe) : text;
}

// Bytes of a resource as text: a text note's bytes end with their NUL, and
// any other bytes may hold anything.
String bytesText(const TwxResource& resource) {
    const unsigned char* data = resource.data();
    if (!data || resource.size() == 0)
        return String();
    // The string is built from pointer and size, since the bytes need not end with a NUL and may
    // hold one in the middle; the filter then drops each NUL.
    return xmlSafeText(String(std::string(reinterpret_cast<const char*>(data), resource.size())));
}

// An output that makes every text and attribute value safe for XML on its
// way in, with the scratch space for that reused from value to value.
class SafeXml {
public:
    // The output is held by reference and must outlive this object.
    explicit SafeXml(IXmlOut& out) : out_(out) {}
    IXmlOut& out() { return out_; }
    void start(const char* name) { out_.startElement(name); }
    void end() { out_.endElement(); }
    bool endUnlessEmpty() { return out_.endElementUnlessEmpty(); }
    void attribute(const char* name, const String& value) { out_.attribute(name, safe(value)); }
    // The test is on the value as given, not on its safe form: a value made up solely of forbidden
    // characters still writes an attribute, with an empty value. The text method below tests the
    // safe form instead.
    void attributeUnlessEmpty(const char* name, const String& value) {
        if (!value.isEmpty())
            attribute(name, value);
    }
    // A text child unless the safe text is empty.
    void text(const String& value) {
        const std::string_view safeValue = safe(value);
        if (!safeValue.empty())
            out_.text(safeValue);
    }
    // A child element holding the text (an empty element for an empty text).
    void textChild(const char* name, const String& value) {
        start(name);
        text(value);
        end();
    }
    // An attribute referring to an element of the document: "#" and its id.
    void referenceAttribute(const char* name, const String& id) {
        // The safe id may be a view into scratch_, so the "#" form is put together in a buffer of
        // its own. An id of "a1" is written as "#a1".
        const std::string_view safeId = safe(id);
        reference_.assign(1, '#');
        reference_.append(safeId.data(), safeId.size());
        out_.attribute(name, reference_);
    }
    // Scratch space for a geometry's coordinates.
    std::string& coordinates() { return coordinates_; }

private:
    // The safe bytes, valid until the next call.
    std::string_view safe(const String& value) {
        // The byte length is taken to include the terminating NUL, hence the minus one; otherwise
        // that NUL would make every text fail the plain test.
        const std::string_view bytes(value.c_str(), value.byteLength() - 1);
        // Plain text is passed on as a view into the value itself, without a copy. The value must
        // therefore live until the output has taken the bytes, which a temporary argument does: it
        // lasts to the end of the calling expression.
        if (isPlainText(bytes))
            return bytes;
        scratch_.clear();
        appendXmlSafe(bytes, scratch_);
        return scratch_;
    }

    IXmlOut& out_;
    // Holds the latest value that needed changing. The next such value overwrites it, so a view
    // from safe must be used up before safe is called again.
    std::string scratch_;
    std::string reference_;
    // Lent out by coordinates() to putGeometryElement, so that one buffer serves all the markups
    // written through this object.
    std::string coordinates_;
};

std::unique_ptr<TiXmlElement> newElement(const char* name) { return std::make_unique<TiXmlElement>(name); }

void setAttribute(TiXmlElement& element, const char* name, const String& value) {
    // TinyXML copies the characters, so the temporary String may go at the end of the statement.
    element.SetAttribute(name, xmlSafeText(value).c_str());
}

// Appends the child, which the parent owns from then on.
TiXmlElement& adopt(TiXmlElement& parent, std::unique_ptr<TiXmlElement> child) {
    // The pointer is read before release() empties the unique_ptr. The returned reference stays
    // valid as long as the parent keeps the child.
    TiXmlElement* added = child.get();
    parent.LinkEndChild(child.release());
    return *added;
}

TiXmlElement& addChild(TiXmlElement& parent, const char* name) { return adopt(parent, newElement(name)); }

void addText(TiXmlElement& element, const String& text) {
    const String safe = xmlSafeText(text);
    // Emptiness is tested after the filtering, so a text that held just forbidden characters adds
    // no text node. The element owns the node from then on.
    if (!safe.isEmpty())
        element.LinkEndChild(new TiXmlText(safe.c_str()));
}

// A child element holding the text (an empty element for an empty text).
TiXmlElement& addTextChild(TiXmlElement& parent, const char* name, const String& text) {
    TiXmlElement& child = addChild(parent, name);
    addText(child, text);
    return child;
}

// The nil id's text, made once: markups compare their references with it.
const String& nilIdText() {
    static const String text = TwxUuid::nil().toText();
    return text;
}

// A reference that was never set (empty) and one that names the nil id mean the same here: there
// is nothing to refer to.
bool isNilId(const String& idText) { return idText.isEmpty() || idText == nilIdText(); }

// The fields a schema writes: its own and its bases' (without sorting),
// less those its base already has, then those of each group the same way,
// depth first.
void collectFields(const TwxSchema& schema, std::vector<std::unique_ptr<TwxSchemaField>>& fields) {
    const TwxSchema* base = schema.getBase();
    // The caller owns the collection that getAllFields returns, and it is gone when this call
    // ends. That is why the fields kept below are copies.
    std::unique_ptr<TwxCollection<TwxSchemaField>> all(schema.getAllFields(false));
    for (const TwxSchemaField* field : *all) {
        // With a base that has the fields A and B, a schema answering A, B and C adds just C.
        // Without a base all three are added.
        if (!base || !base->hasField(field->name))
            fields.push_back(std::make_unique<TwxSchemaField>(*field));
    }
    for (const TwxSchema* group : schema.groups())
        collectFields(*group, fields);
}

std::unique_ptr<TiXmlElement> simpleFieldElement(const TwxSchemaField& field) {
    auto element = newElement("SimpleField");
    // All ten attributes are written, the empty ones too, since setAttribute does not test for
    // emptiness.
    setAttribute(*element, "type", typeName(field.type));
    setAttribute(*element, "name", field.name);
    setAttribute(*element, "displayName", field.displayName);
    setAttribute(*element, "control", controlWord(field.control));
    setAttribute(*element, "values", field.values);
    setAttribute(*element, "multiple", boolText(field.multiple));
    setAttribute(*element, "readonly", boolText(field.readonly));
    setAttribute(*element, "group", field.group);
    setAttribute(*element, "mandatory", boolText(field.mandatory));
    setAttribute(*element, "displayOrder", decimalText(field.displayOrder));
    return element;
}

std::unique_ptr<TiXmlElement> lineStyleElement(const TwxLineStyle& style) {
    auto element = newElement("LineStyle");
    // noColor marks a colour that was never chosen; the child is left out rather than written with
    // a made-up colour. The width has no such marker and is written in every case.
    if (style.color != noColor)
        addTextChild(*element, "color", formatKmlColor(style.color));
    addTextChild(*element, "width", decimalText(style.width));
    return element;
}

std::unique_ptr<TiXmlElement> polyStyleElement(const TwxPolygonStyle& style) {
    auto element = newElement("PolyStyle");
    if (style.fillColor != noColor)
        addTextChild(*element, "color", formatKmlColor(style.fillColor));
    // The two switches are written as 1 and 0, unlike the true and false of the schema fields.
    addTextChild(*element, "fill", style.fill ? "1" : "0");
    addTextChild(*element, "outline", style.outline ? "1" : "0");
    return element;
}

// Compares with a tolerance, so a value that is off by rounding alone still counts as the default
// and is not written.
bool differsFrom(double value, double origin) {
    return !toolkit::nearlyEqual(value, origin, TwxIconStyle::kTolerance);
}

// hotSpotOrigin is the hot spot coordinate that goes without saying, the same for x and y.
// writeDocument passes 0, so a hot spot at 0, 0 is left out, while 0, 5 writes both coordinates
// and both units.
std::unique_ptr<TiXmlElement> iconStyleElement(const TwxIconStyle& style, double hotSpotOrigin) {
    auto element = newElement("IconStyle");
    // Linked first and filled last: the Icon element has to come before scale, heading and the
    // others, although its href is added at the end.
    TiXmlElement& icon = addChild(*element, "Icon");
    if (differsFrom(style.scale, 1))
        addTextChild(*element, "scale", toolkit::formatDouble(style.scale));
    if (differsFrom(style.heading, 0))
        addTextChild(*element, "heading", toolkit::formatDouble(style.heading));
    if (differsFrom(style.hotSpotX, hotSpotOrigin) || differsFrom(style.hotSpotY, hotSpotOrigin)) {
        TiXmlElement& hotSpot = addChild(*element, "hotSpot");
        setAttribute(hotSpot, "x", toolkit::formatDouble(style.hotSpotX));
        setAttribute(hotSpot, "y", toolkit::formatDouble(style.hotSpotY));
        setAttribute(hotSpot, "xunits", style.xUnits);
        setAttribute(hotSpot, "yunits", style.yUnits);
    }
    const TwxColor* mask = style.maskColor();
    const TwxColor* tint = style.iconColor();
    if (mask || tint) {
        TiXmlElement& maskElement = addChild(*element, "mask");
        // Two colours are written just when both are set and differ, the mask colour first and the
        // icon colour second. With one set, or both equal, there is a single color child.
        if (mask && tint && !mask->equals(*tint)) {
            addTextChild(maskElement, "color", formatKmlColor(*mask));
            addTextChild(maskElement, "color", formatKmlColor(*tint));
        } else {
            addTextChild(maskElement, "color", formatKmlColor(mask ? *mask : *tint));
        }
    }
    addTextChild(icon, "href", style.href);
    return element;
}

void putRevisions(SafeXml& xml, const TwxDataContainer& container) {
    const toolkit::TypedVec<TwxRevision>& revisions = container.revisions();
    // The revision at index 0 is not written, here or in the loop, so a container with one
    // revision writes nothing and one with three writes two.
    if (revisions.count() <= 1)
        return;
    xml.start("revisions");
    for (uint32_t i = 1; i < revisions.count(); ++i) {
        const TwxRevision& revision = *revisions.at(i);
        xml.start("revision");
        xml.attributeUnlessEmpty("id", revision.id.toText());
        xml.attributeUnlessEmpty("user", revision.user);
        xml.attributeUnlessEmpty("timestamp", revision.timestamp);
        xml.end();
    }
    xml.end();
}

void putSimpleData(SafeXml& xml, const TwxValueMap<TwxDataValue>& values, const String& group) {
    values.forEach([&](const String& name, const TwxDataValue* value) {
        // Fields with an empty text are skipped, so a record without any values consists of its
        // two attributes alone.
        if (value->text.isEmpty())
            return;
        xml.start("SimpleData");
        xml.attribute("name", name);
        xml.attributeUnlessEmpty("group", group);
        xml.text(value->text);
        xml.end();
    });
}

void putSchemaData(SafeXml& xml, const TwxSchemaData& record) {
    xml.start("SchemaData");
    // The attributes belong to the start tag, so they have to be put before the first SimpleData
    // child.
    xml.attribute("schemaUrl", record.schemaUrl);
    xml.attribute("id", record.id.toText());
    // Values outside any group come first and are passed an empty group name, which makes
    // putSimpleData leave out the group attribute.
    putSimpleData(xml, record.values(), String());
    record.groupValues().forEach(
        [&](const String& group, const TwxValueMap<TwxDataValue>* values) { putSimpleData(xml, *values, group); });
    xml.end();
}

void putProperty(SafeXml& xml, const TwxDataContainer& container, const TwxSchemaField& field) {
    xml.start("Data");
    xml.attributeUnlessEmpty("name", field.name);
    // A display name equal to the name would say nothing new and is left out.
    if (!field.displayName.isEmpty() && field.displayName != field.name)
        xml.textChild("displayName", field.displayName);
    // A field without a value writes no value child, while one whose value is an empty text writes
    // an empty one, so the two cases stay distinct in the document.
    if (const String* value = container.values().find(field.name))
        xml.textChild("value", *value);
    xml.end();
}

void putLink(SafeXml& xml, const TwxAttachment& attachment, const TwxStore& store) {
    const TwxResource* held = attachment.heldResource();
    // A resource that the attachment holds itself and that has no reference text is written into
    // the document with its bytes. With a reference text it becomes a link, even though the
    // resource is at hand.
    if (held && attachment.refText().isEmpty()) {
        xml.start("content");
        xml.attributeUnlessEmpty("id", held->id().toText());
        xml.attributeUnlessEmpty("name", attachment.name);
        xml.attributeUnlessEmpty("content-type", held->contentType());
        xml.text(bytesText(*held));
        xml.end();
        return;
    }
    xml.start("link");
    const TwxResource* resource = held;
    // The store is asked just when the attachment holds nothing itself, and hasResource is checked
    // before the resource is fetched.
    if (!resource && store.hasResource(attachment.ref))
        resource = store.getResource(attachment.ref);
    // If neither the attachment nor the store has the resource, an empty link element remains in
    // its place.
    if (resource) {
        xml.attributeUnlessEmpty("name", attachment.name);
        xml.attributeUnlessEmpty("id", resource->id().toText());
        xml.attributeUnlessEmpty("content-type", resource->contentType());
        xml.attributeUnlessEmpty("url", resource->getName());
    }
    xml.end();
}

// The container's `ExtendedData`; nothing when it would be empty.
void putExtendedData(SafeXml& xml, const TwxDataContainer& container) {
    // Opened before it is known whether anything will follow; endUnlessEmpty takes it back at the
    // end if nothing did.
    xml.start("ExtendedData");
    putRevisions(xml, container);
    for (const TwxSchemaData* record : container.schemaData())
        putSchemaData(xml, *record);
    // Links are looked up in the store, so a container that belongs to none writes no attachments.
    // Its other data is still written.
    if (const TwxStore* store = container.store()) {
        for (const TwxAttachment* attachment : container.attachments())
            putLink(xml, *attachment, *store);
    }
    for (const String* link : container.links()) {
        xml.start("href");
        xml.attributeUnlessEmpty("url", *link);
        xml.end();
    }
    // The fields of the container's own schema, bases included and unsorted. Each gives a Data
    // element whether or not it has a value, so a single field is enough to keep ExtendedData. The
    // collection is owned here.
    std::unique_ptr<TwxCollection<TwxSchemaField>> fields(container.ownSchema().getAllFields(false));
    for (const TwxSchemaField* field : *fields)
        putProperty(xml, container, *field);
    xml.endUnlessEmpty();
}

// The markup's `Placemark`. Its geometry comes from geometryBuilder's
// geometryElement when one is given (a converter that may build its own),
// else straight from putGeometryElement.
void putPlacemark(SafeXml& xml, const Twixie& twixie, TwxXmlConverter* geometryBuilder) {
    xml.start("Placemark");
    xml.attribute("id", twixie.getId().toText());
    // These three children are written even when their texts are empty.
    xml.textChild("name", twixie.getName());
    xml.textChild("snippet", twixie.getSnippet());
    xml.textChild("description", twixie.getDescription());

    const TwxStore* store = twixie.store();
    // Resolving the reference needs a store; without one the markup is written without a Style.
    if (!twixie.styleRef().isEmpty() && store) {
        const TwxStyle* referenced = store->getStyle(TwxRef(twixie.styleRef()));
        const TwxStyle* defaultStyle = store->defaultStyle();
        // A markup that refers to the store's default style writes no reference. Kind and id are
        // both compared, because the same id under another kind is a different style.
        if (referenced->getKind() != defaultStyle->getKind() || referenced->getId() != defaultStyle->getId()) {
            const String styleId = twixie.getStyle()->getId();
            if (!isNilId(styleId)) {
                xml.start("Style");
                xml.referenceAttribute("href", styleId);
                xml.end();
            }
        }
    }
    const TwxCoordSys& coordSys = twixie.getCoordSys();
    // The nil id stands for no particular coordinate system, so nothing is written for it.
    if (coordSys.id.toText() != nilIdText()) {
        xml.start("CoordSys");
        xml.referenceAttribute("href", coordSys.getIdText());
        xml.end();
    }

    if (const TwxGeometry* geometry = twixie.geometry()) {
        if (geometry->kind() != TwxGeometry::kNone) {
            if (!geometryBuilder) {
                putGeometryElement(xml.out(), *geometry, xml.coordinates());
            } else if (std::unique_ptr<TiXmlElement> geometryChild = geometryBuilder->geometryElement(*geometry)) {
                // The output takes over the finished tree. When the builder answers null, the
                // markup is written without a geometry.
                xml.out().element(std::move(geometryChild));
            }
        }
    }
    putExtendedData(xml, twixie);
    if (twixie.tags().count() > 0) {
        xml.start("tags");
        for (const String* tag : twixie.tags())
            xml.textChild("tag", *tag);
        xml.end();
    }
    xml.end();
}

std::unique_ptr<TiXmlElement> viewElement(const TwxView& view) {
    auto element = newElement("view");
    setAttribute(*element, "name", view.name);
    if (view.frames().count() > 0) {
        TiXmlElement& frames = addChild(*element, "frames");
        for (const TwxViewFrame* frame : view.frames()) {
            TiXmlElement& child = addChild(frames, "frame");
            // A frame without an id of its own is named by its document, page and index on the
            // page. A frame with an id is named by that id alone.
            if (frame->frameId.equals(TwxUuid::nil())) {
                setAttribute(child, "doc", frame->docId.toText());
                setAttribute(child, "page", decimalText(frame->page));
                setAttribute(child, "frame", decimalText(frame->mapframeIndex));
            } else {
                setAttribute(child, "frameId", frame->frameId.toText());
            }
        }
    }
    if (!view.filter.isEmpty())
        addTextChild(*element, "filter", view.filter);
    return element;
}

// Writes the element when it has a child element (a style of a kind that
// writes nothing, a system without code).
void writeWhenFilled(toolkit::XmlWriter& writer, const std::unique_ptr<TiXmlElement>& element) {
    // Attributes do not count: a Style holding just its id is dropped. TinyXML counts text as a
    // child, so a CoordSys whose code is its text is written.
    if (element && element->FirstChild())
        TwxXmlConverter::writeElement(writer, *element);
}

// The "store." + format key file in a folder path (one ending with "/").
String documentPathFor(const String& path, const TwxExporter::Opts& options) {
    // With the format key "twx", "out/" becomes "out/store.twx", while "out/plan.twx" stays as it
    // is.
    return path.endsWith("/") ? path + "store." + options.formatKey : path;
}

String folderPart(const String& path) {
    const int slash = path.rfind('/');
    // The slash is kept: "out/plan.twx" gives "out/", and a path that ends with a slash gives
    // itself. A bare file name gives an empty text, which writeStoreFile takes as no folder to
    // make.
    return slash < 0 ? String() : path.substring(0, unsigned(slash + 1));
}

} // namespace

// ------------------------------------------------------------ exporter side

bool TwxXmlConverter::exportStore(TwxExporter::Opts& options, TwxStore& store) {
    // writeStoreFile reports its failures by throwing, so it runs inside this wrapper, which is
    // given the message field and the words to open the message with.
    return answerFailureInstead(options.message, "The application failed to save: ",
                                [&] { return writeStoreFile(options, store); });
}

bool TwxXmlConverter::writeStoreFile(TwxExporter::Opts& options, TwxStore& store) {
    const String path = options.outputPath(toolkit::Path(store.getSourcePath()));
    options.targetPath = path;
    // Null means that there is no selection and the whole store is written. Otherwise the subset
    // belongs to this call and must last until the document is written, since written refers to
    // it.
    std::unique_ptr<TwxStore> selection(selectForExport(options, store));
    TwxStore& written = selection ? *selection : store;

    // Without a selection this changes the caller's store, not a copy.
    written.setExportedTimestamp(nowTimestamp());
    // This has to come before writeDocument: it adds an attachment for each resource, and those
    // attachments become links in the document.
    if (options.includeResources)
        dumpResources(written, options);
    const String folder = folderPart(path);
    // A folder that cannot be made fails below, when the file cannot be.
    if (!folder.isEmpty())
        ensureFolder(folder);
    const String target = documentPathFor(path, options);
    try {
        // The document goes to the temporary path first. Leaving the lambda by an exception keeps
        // the file already at the target.
        toolkit::replaceFileWhenWhole(target, [&](const String& temporaryPath) {
            toolkit::XmlWriter writer(temporaryPath);
            // An unfinished document must not replace the file.
            if (!writeDocument(written, writer))
                throw TwxException(
                    String::format(toolkit::translate("The document %s could not be written."), target.c_str()));
            // Everything still buffered has to be out before the lambda returns, because the
            // temporary file takes the target's place after that.
            writer.flush();
        });
    } catch (const toolkit::FileReplaceError& failure) {
        // Translated so that callers meet one exception type, whether the writing or the replacing
        // failed.
        throw TwxException(String(failure.what()));
    }
    return true;
}

bool TwxXmlConverter::canExport(TwxExporter::Opts& options) {
    // The key is compared without regard to case, so "TWX" and "twx" select the same converter.
    return toolkit::compareNoCase(options.formatKey.c_str(), getFormatName().c_str()) == 0;
}

TwxResource* TwxXmlConverter::exportToResource(TwxStore& store) {
    // Made without a path, the writer collects the document in memory.
    toolkit::XmlWriter writer;
    if (!writeDocument(store, writer))
        return nullptr;
    writer.flush();
    // Read after the flush, so that the length covers the whole document.
    const unsigned size = writer.length();
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    if (size > 0)
        std::memcpy(bytes.get(), writer.bytes(), size);
    // The resource is handed the array, which the unique_ptr guarded until here, and the caller
    // gets the resource. Both of its texts are left empty.
    return new TwxResource(String(), String(), bytes.release(), size);
}

bool TwxXmlConverter::writeDocument(TwxStore& store, toolkit::XmlWriter& writer) {
    writer.startDocument("1.0", "UTF-8", String());
    writer.startElement("twx");
    writer.writeAttribute("version", kFormatVersion);
    writer.startElement("Document");
    // Schemas, coordinate systems and styles are written ahead of the folders, so the "#"
    // references in the markups point back to elements that a reader has already passed.
    store.schemas().forEach(
        [&](const String&, const TwxSchema* schema) { writeElement(writer, *schemaElement(*schema, true)); });
    store.coordSystems().forEach(
        [&](const String&, const TwxCoordSys* coordSys) { writeWhenFilled(writer, coordSysElement(*coordSys)); });
    store.styles().forEach(
        [&](const String&, const TwxStyle* style) { writeWhenFilled(writer, styleElement(*style, 0)); });
    // Null when the store has nothing to put there, because an empty ExtendedData is taken back
    // while it is being built.
    if (std::unique_ptr<TiXmlElement> extendedData = extendedDataElement(store))
        writeElement(writer, *extendedData);
    // Folders with nothing in them are skipped inside writeFolder, and its answer is not needed
    // here.
    for (const TwixieCollection* folder : store.provider().collections())
        writeFolder(*folder, writer);
    writer.endElement();
    writer.endElement();
    return true;
}

bool TwxXmlConverter::writeFolder(const TwixieCollection& folder, toolkit::XmlWriter& writer) {
    // A name alone does not keep a folder: without markups, attachments and views nothing is
    // written and the answer is false.
    if (folder.count() == 0 && folder.attachments().count() == 0 && folder.views().count() == 0)
        return false;
    writer.startElement("Folder");
    writer.writeElement("name", xmlSafeText(folder.name));
    if (const TwxStore* store = folder.store()) {
        for (const TwxAttachment* attachment : folder.attachments())
            writeElement(writer, *linkElement(*attachment, *store));
    }
    if (folder.views().count() > 0) {
        writer.startElement("views");
        // The attribute must follow startElement directly, before the first view is written into
        // the element.
        writer.writeAttribute("initial", xmlSafeText(folder.initialView));
        for (const TwxView* view : folder.views())
            writeElement(writer, *viewElement(*view));
        writer.endElement();
    }
    // The exact type is tested, not a base: a derived converter may supply its own
    // placemarkElement or geometryElement, which the direct way would bypass. A derived converter
    // that changes neither still goes the slower way through trees.
    if (typeid(*this) == typeid(TwxXmlConverter)) {
        // Neither placemarks nor geometry are built otherwise: format them
        // straight into text.
        XmlTextBatch batch(writer);
        SafeXml xml(batch.out());
        for (const Twixie* twixie : folder) {
            putPlacemark(xml, *twixie, nullptr);
            // Called between complete placemarks, the points at which the batch can pass its text
            // on without splitting an element.
            batch.elementDone();
        }
        // Whatever the batch still holds has to reach the writer before the Folder is closed
        // below, or those markups would end up outside it.
        batch.flush();
    } else {
        for (const Twixie* twixie : folder)
            writeElement(writer, *placemarkElement(*twixie));
    }
    writer.endElement();
    return true;
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::placemarkElement(const Twixie& twixie) {
    TiXmlTreeOut tree;
    SafeXml xml(tree);
    // Passing this makes putPlacemark ask geometryElement for the geometry, so a derived
    // converter's own geometry ends up in the tree.
    putPlacemark(xml, twixie, this);
    return tree.take();
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::geometryElement(const TwxGeometry& geometry) {
    TiXmlTreeOut tree;
    std::string coordinates;
    putGeometryElement(tree, geometry, coordinates);
    return tree.take();
}

TwxStore* TwxXmlConverter::selectForExport(TwxExporter::Opts& options, TwxStore& store) {
    // Null tells writeStoreFile to write the whole store. It is also the answer further down when
    // the selection finds no markups.
    if (!options.selection || options.selectionArgument == 0)
        return nullptr;
    // The comparer gets the argument's address: the argument itself is no
    // pointer.
    std::unique_ptr<TwixieCollection> selected(
        store.provider().selectTwixies(*options.selection, &options.selectionArgument));
    if (!selected || selected->count() == 0)
        return nullptr;
    options.selectedCount = int32_t(selected->count());

    auto subset = std::make_unique<TwxStore>();
    // The subset works on a clone of the archive, so the resources added below do not touch the
    // caller's store.
    subset->setArchive(store.archive().clone());
    subset->addTwixies(*selected, nullptr);

    TwxArchive& archive = subset->archive();
    for (const String* name : archive.names()) {
        TwxResource* resource = archive.getResource(*name);
        // Just form resources matter here; the content type is compared without regard to case.
        if (!resource || toolkit::compareNoCase(resource->contentType().c_str(), resource_kinds::kForm) != 0)
            continue;
        const String formName = formFileName(resource->getName());
        // When a form's file goes by another name than the resource, that name joins the list of
        // files, which the next loop then copies along with those the caller asked for.
        if (formName != resource->getName())
            options.files.addText(formName);
    }
    for (const String* name : options.files) {
        // The names are looked up in the original store; one that it does not have is passed over
        // without a message.
        if (!store.archive().hasResource(*name))
            continue;
        if (TwxResource* resource = store.archive().getResource(*name)) {
            std::unique_ptr<TwxResource> copy(resource->clone());
            // The archive owns the copy once it accepts it, and release() may run just then. If it
            // refuses, the unique_ptr deletes the copy.
            if (archive.addResource(copy.get()))
                copy.release();
        }
    }
    return subset.release();
}

void TwxXmlConverter::dumpResources(TwxStore& store, TwxExporter::Opts& options) {
    String folder = options.folder.text();
    if (!folder.endsWith("/"))
        folder += "/";
    // One resource that fails does not stop the rest: the messages are gathered here and logged at
    // the end, and the export goes on.
    std::vector<String> problems;
    TwxArchive& archive = store.archive();
    // Attachments are added while the names are walked: walk a copy.
    std::vector<String> names;
    for (const String* name : archive.names())
        names.push_back(*name);
    for (const String& name : names) {
        TwxResource* resource = archive.getResource(name);
        if (!resource)
            continue;
        // Names come from other people's packages: one that would leave
        // the folder is refused, neither written nor linked.
        const String target = safePathBelow(folder, name);
        if (target.isEmpty()) {
            problems.push_back(String::format(toolkit::translate("Error saving: %s"), (folder + name).c_str()));
            continue;
        }
        store.addAttachment(TwxRef(name, String()));
        // A placeholder for a missing file has no bytes: writing it would
        // put an empty file over a real one of that name.
        if (name == store.getSourcePath() || !resource->data())
            continue;
        // A name may contain folders of its own: "img/a.png" below "out/" needs "out/img/" first.
        // If that folder cannot be made, saving is not tried, and the same message covers both
        // failures.
        if (!ensureFolder(folderPart(target)) || !resource->saveTo(target))
            problems.push_back(String::format(toolkit::translate("Error saving: %s"), target.c_str()));
    }
    for (const String& problem : problems)
        toolkit::Logger::root()->warning(String::format("Problem saving: %s", problem.c_str()), kDumpSource,
                                         __LINE__);
}

// ------------------------------------------------------------ element builders

std::unique_ptr<TiXmlElement> TwxXmlConverter::schemaElement(const TwxSchema& schema, bool withFields) {
    auto element = newElement("Schema");
    setAttribute(*element, "id", schema.id);
    setAttribute(*element, "name", schema.name);
    setAttribute(*element, "displayOrder", decimalText(schema.displayOrder));
    // The base is written as a reference to its id, in the same "#" form that markups use for
    // styles.
    if (!schema.base.isEmpty())
        setAttribute(*element, "base", "#" + schemaIdOf(schema.base));
    if (withFields) {
        std::vector<std::unique_ptr<TwxSchemaField>> fields;
        // This already goes down into the groups, so the fields of all groups are listed on the
        // outermost schema.
        collectFields(schema, fields);
        for (const std::unique_ptr<TwxSchemaField>& field : fields)
            adopt(*element, simpleFieldElement(*field));
    }
    if (schema.groups().count() > 0) {
        TiXmlElement& groups = addChild(*element, "groups");
        // Groups are written without fields, since those were collected above and would otherwise
        // appear twice. Groups within groups are still nested by the recursion.
        for (const TwxSchema* group : schema.groups())
            adopt(groups, schemaElement(*group, false));
    }
    return element;
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::coordSysElement(const TwxCoordSys& coordSys) {
    // A system without a code has nothing to define it; writeWhenFilled accepts the null and
    // writes nothing.
    if (coordSys.code.isEmpty())
        return nullptr;
    auto element = newElement("CoordSys");
    addText(*element, coordSys.code);
    setAttribute(*element, "id", coordSys.getIdText());
    // Every type other than kEpsg is written as wkt.
    setAttribute(*element, "type", coordSys.type == TwxCoordSys::kEpsg ? "epsg" : "wkt");
    return element;
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::styleElement(const TwxStyle& style, double hotSpotOrigin) {
    auto element = newElement("Style");
    setAttribute(*element, "id", style.getId());
    switch (style.getKind()) {
    case TwxLineStyle::kKind:
        adopt(*element, lineStyleElement(static_cast<const TwxLineStyle&>(style)));
        break;
    case TwxPolygonStyle::kKind:
        // A polygon style also carries the line style of its outline, so it writes a LineStyle
        // before its PolyStyle. The cast relies on TwxPolygonStyle deriving from TwxLineStyle.
        adopt(*element, lineStyleElement(static_cast<const TwxLineStyle&>(style)));
        adopt(*element, polyStyleElement(static_cast<const TwxPolygonStyle&>(style)));
        break;
    case TwxIconStyle::kKind:
        adopt(*element, iconStyleElement(static_cast<const TwxIconStyle&>(style), hotSpotOrigin));
        break;
    default:
        // Any other kind leaves the element with its id alone, which writeWhenFilled then drops.
        break;
    }
    return element;
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::extendedDataElement(const TwxDataContainer& container) {
    TiXmlTreeOut tree;
    SafeXml xml(tree);
    putExtendedData(xml, container);
    // Null when the container had nothing to write, so callers have to test the result before
    // using it.
    return tree.take();
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::linkElement(const TwxAttachment& attachment, const TwxStore& store) {
    TiXmlTreeOut tree;
    SafeXml xml(tree);
    putLink(xml, attachment, store);
    return tree.take();
}

void TwxXmlConverter::writeElement(toolkit::XmlWriter& writer, const TiXmlElement& element) {
    TiXmlPrinter printer;
    // Without indent and line breaks the printer adds no white space of its own, which could
    // otherwise be read as part of a text.
    printer.SetIndent("");
    printer.SetLineBreak("");
    element.Accept(&printer);
    // Written raw because the printer has already escaped the markup characters; written as text,
    // an ampersand would be escaped a second time.
    writer.writeRaw(String(printer.CStr()));
}

} // namespace vantorel::twx
