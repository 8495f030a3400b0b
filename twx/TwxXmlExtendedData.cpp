// Extended data of the TWX reader: free properties, revisions, schema data,
// links and web links of the store and of markups, form data held in
// attachments, and the links that old documents wrote into descriptions.

#include "toolkit/Translate.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"
#include "twx/TwxXmlElementAccess.h"
#include "twx/TwxXmlReadSession.h"

#include <tinyxml.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace vantorel::twx {

using toolkit::String;
using namespace element_access;

namespace {

const char* const kSchemaDataSource = "vantorel::twx::TwxXmlConverter::initSchemaData";
const char* const kLinkSource = "vantorel::twx::TwxXmlConverter::constructLink";

// Whether the store's format version comes before 1.1.
bool isBeforeVersion1_1(const TwxStore& store) {
    return store_versions::compare(store.version(), store_versions::v1_1()) < 0;
}

void warn(const String& message, const char* source) {
    toolkit::Logger::root()->warning(message, source, __LINE__);
}

template <class Element>
bool isContentElement(Element element) {
    return isNamed(element, "content") || isNamed(element, "twx:content");
}

template <class Element>
bool isLinkElement(Element element) {
    return isNamed(element, "link") || isNamed(element, "twx:link");
}

// The element naming a form in a form-data document: the first child
// element of the `xfa:data` root, or the next one when the first is the
// `editable` marker; null when there is none.
template <class Element>
Element formDataElement(Element root) {
    Element first = firstChildOf(root);
    if (first && isNamed(first, "editable"))
        first = nextSiblingOf(first);
    return first;
}

// Keeps a resource made by the reader (an inline note, a placeholder for a
// missing file) in the store's archive, which owns every resource: under
// its own name when that is free, else under its id text. A resource the
// archive already holds under that key with the same id stands for it (the
// same note read again), and the new one is freed. Null when the archive
// takes it under neither key.
TwxResource* keepInArchive(TwxStore& store, std::unique_ptr<TwxResource> resource) {
    TwxArchive& archive = store.archive();
    const String keys[] = {resource->getName(), resource->id().toText()};
    for (const String& key : keys) {
        if (key.isEmpty())
            continue;
        if (!archive.hasResource(key)) {
            if (resource->getName() != key)
                resource->setName(key);
            if (archive.addResource(resource.get()))
                return resource.release();
        }
        TwxResource* held = archive.getResource(key);
        if (held && held->id().equals(resource->id()))
            return held;
    }
    return nullptr;
}

void appendAttachment(TwxAttachmentCollection& attachments, std::unique_ptr<TwxAttachment> attachment) {
    if (!attachments.append(attachment.get()))
        throw std::bad_alloc();
    attachment.release();
}

// One value of a schema-data record; a field the schema lacks (or any
// other refusal that throws) is logged and reading goes on.
void setRecordValue(TwxSchemaData& record, const String& group, const String& fieldName, const String& text) {
    const TwxDataValue value{0, text};
    String reason;
    try {
        if (group.isEmpty())
            record.setValue(value, fieldName);
        else
            record.setGroupValue(group, fieldName, value);
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
    }
    if (reason.isEmpty())
        reason = "Unknown Error";
    warn(String::format("Cannot add schema data for field '%s'. (%s)", fieldName.c_str(), reason.c_str()),
         kSchemaDataSource);
}

// The schema id a schema URL names: the text after its '#', else the
// whole URL.
String schemaIdOf(const char* schemaUrl) {
    const String url(schemaUrl);
    const int hash = url.find('#');
    return hash < 0 ? url : url.substring(unsigned(hash + 1));
}

// Names and ids come from the session's shared texts during a read.
String fieldNameOf(TwxXmlReadSession* session, const char* name) {
    if (!session)
        return String(name);
    return session->fieldNames.get(name, [name] { return String(name); });
}

String schemaIdOf(TwxXmlReadSession* session, const char* schemaUrl) {
    if (!session)
        return schemaIdOf(schemaUrl);
    return session->schemaIds.get(schemaUrl, [schemaUrl] { return schemaIdOf(schemaUrl); });
}

// The values of schema data whose schema the store lacks, kept as free
// properties of the container (as `Data` values are), and logged with the
// line of the element read (outside a read, none).
template <class Element>
void keepAsProperties(Element element, TwxDataContainer& container, TwxXmlReadSession* session,
                      const char* schemaUrl) {
    for (auto child = firstChildOf(element); child; child = nextSiblingOf(child)) {
        if (const char* name = attributeOf(child, "name"))
            container.addProperty(TwxSchemaField(TwxSchemaField::kString, fieldNameOf(session, name)), textOf(child));
    }
    if (session && session->trial)
        return;
    const String where = session && session->line > 0 ? String::format(" at line %d", session->line) : String();
    warn(String::format("The schema %s named%s is not in the file: its values are kept as free properties.",
                        schemaUrl, where.c_str()),
         kSchemaDataSource);
}

template <class Element>
TwxSchemaData* readSchemaDataElement(Element element, TwxDataContainer& container, TwxXmlReadSession* session) {
    const char* schemaUrl = attributeOf(element, "schemaUrl");
    if (!schemaUrl)
        return nullptr;
    TwxSchemaData* record = nullptr;
    try {
        record = container.addSchemaData(schemaIdOf(session, schemaUrl));
    } catch (const TwxException&) {
        // The only refusal: the store has no schema of that id.
        keepAsProperties(element, container, session, schemaUrl);
        return nullptr;
    }
    if (const char* id = attributeOf(element, "id"))
        record->id = TwxUuid::fromText(String(id));
    // Only the built-in markup values carry the markup's own id and
    // coordinate system: a user form may well have fields of those names.
    Twixie* twixie = schema_ids::isTwixieSchemaId(record->schemaId) ? dynamic_cast<Twixie*>(&container) : nullptr;
    for (auto child = firstChildOf(element); child; child = nextSiblingOf(child)) {
        const char* name = attributeOf(child, "name");
        if (!name)
            continue;
        const String fieldName = fieldNameOf(session, name);
        const String text = textOf(child);
        setRecordValue(*record, attributeTextOf(child, "group"), fieldName, text);
        if (!twixie)
            continue;
        if (fieldName == "id")
            twixie->setIdText(text);
        else if (fieldName == "coordsys" && !text.isEmpty())
            twixie->setCoordSys(TwxCoordSys(text));
    }
    return record;
}

template <class Element>
TwxSchemaData* readFormDataElement(Element element, TwxDataContainer& container) {
    const Element form = formDataElement(element);
    if (!form)
        return nullptr;
    TwxSchemaData* record = container.addSchemaData("#" + nameOf(form));
    for (auto child = firstChildOf(form); child; child = nextSiblingOf(child))
        setRecordValue(*record, String(), nameOf(child), textOf(child));
    return record;
}

template <class Element>
void readProperty(Element element, TwxDataContainer& container) {
    const char* name = attributeOf(element, "name");
    if (!name)
        return;
    const auto label = firstChildOf(element, "displayName");
    const TwxSchemaField field = label ? TwxSchemaField(String(name), TwxSchemaField::kString, textOf(label))
                                       : TwxSchemaField(TwxSchemaField::kString, String(name));
    container.addProperty(field, childTextOf(element, "value"));
}

template <class Element>
void readRevisions(Element element, TwxDataContainer& container) {
    for (auto revision = firstChildOf(element, "revision"); revision; revision = nextSiblingOf(revision)) {
        const char* id = attributeOf(revision, "id");
        container.addRevision(TwxRevision(id ? TwxUuid::fromText(String(id)) : TwxUuid(),
                                          attributeTextOf(revision, "timestamp"), attributeTextOf(revision, "user")));
    }
}

// A link whose bytes are a form the store holds, read as data when the
// import asks for that. A placeholder for a missing file has no bytes and
// is left a plain link.
bool isFormDataLink(TwxAttachment& attachment, TwxStore& store) {
    if (!store.formsAsData() || attachment.ref.location().isEmpty() || !store.hasResource(attachment.ref))
        return false;
    const TwxResource* resource = attachment.getResource();
    return resource->contentType() == resource_kinds::kForm && resource->data() != nullptr;
}

} // namespace

void TwxXmlConverter::readExtendedData(const TiXmlElement& element, TwxStore& store, TwxDataContainer& container) {
    readExtendedDataOf(&element, store, container);
}

template <class Element>
void TwxXmlConverter::readExtendedDataOf(Element element, TwxStore& store, TwxDataContainer& container) {
    for (auto child = firstChildOf(element); child; child = nextSiblingOf(child)) {
        if (isNamed(child, "Data")) {
            readProperty(child, container);
        } else if (isNamed(child, "revisions")) {
            readRevisions(child, container);
        } else if (isNamed(child, "SchemaData")) {
            initSchemaDataOf(child, container, session_);
        } else if (isLinkElement(child) || isContentElement(child)) {
            TwxAttachment* attachment = readLinkOf(child, store, container.attachments(), &container);
            if (attachment && isFormDataLink(*attachment, store))
                loadFormData(*attachment, store, container);
        } else if (isNamed(child, "href") || isNamed(child, "twx:href")) {
            appendText(container.links(), attributeTextOf(child, "url"));
        }
    }
    ensureStoreTimestamp(store);
}

template void TwxXmlConverter::readExtendedDataOf(const TiXmlElement*, TwxStore&, TwxDataContainer&);
template void TwxXmlConverter::readExtendedDataOf(toolkit::XmlElementView, TwxStore&, TwxDataContainer&);

TwxSchemaData* TwxXmlConverter::initSchemaData(const TiXmlElement& element, TwxDataContainer& container) {
    return initSchemaDataOf(&element, container, nullptr);
}

template <class Element>
TwxSchemaData* TwxXmlConverter::initSchemaDataOf(Element element, TwxDataContainer& container,
                                                 TwxXmlReadSession* session) {
    if (isNamed(element, "SchemaData"))
        return readSchemaDataElement(element, container, session);
    if (isNamed(element, "xfa:data"))
        return readFormDataElement(element, container);
    return nullptr;
}

TwxAttachment* TwxXmlConverter::readLink(const TiXmlElement& element, TwxStore& store,
                                         TwxAttachmentCollection& attachments, TwxDataContainer* owner) {
    return readLinkOf(&element, store, attachments, owner);
}

template <class Element>
TwxAttachment* TwxXmlConverter::readLinkOf(Element element, TwxStore& store, TwxAttachmentCollection& attachments,
                                           TwxDataContainer* owner) {
    String linkName = attributeTextOf(element, "name");
    std::unique_ptr<TwxAttachment> attachment;
    if (isContentElement(element)) {
        const String text = textOf(element);
        if (text.isEmpty())
            return nullptr;
        auto note = std::make_unique<TwxResource>(text, linkName);
        // A note written with another note type keeps it.
        const String contentType = attributeTextOf(element, "content-type");
        if (!contentType.isEmpty())
            note->setContentType(contentType);
        const String id = attributeTextOf(element, "id");
        if (!id.isEmpty())
            note->setId(TwxUuid::fromText(id));
        TwxResource* kept = keepInArchive(store, std::move(note));
        if (!kept)
            return nullptr;
        attachment = std::make_unique<TwxAttachment>(kept, owner);
    } else if (isLinkElement(element)) {
        if (linkName.isEmpty())
            linkName = textOf(element);
        attachment.reset(constructLinkOf(store, linkName, element, owner));
        if (!attachment)
            return nullptr;
    } else {
        return nullptr;
    }
    attachment->name = linkName;
    TwxAttachment* appended = attachment.get();
    appendAttachment(attachments, std::move(attachment));
    return appended;
}

TwxAttachment* TwxXmlConverter::constructLink(TwxStore& store, const String& linkName, const TiXmlElement& element,
                                              TwxDataContainer* owner) {
    return constructLinkOf(store, linkName, &element, owner);
}

template <class Element>
TwxAttachment* TwxXmlConverter::constructLinkOf(TwxStore& store, const String& linkName, Element element,
                                                TwxDataContainer* owner) {
    const String name = linkName.isEmpty() ? textOf(element) : linkName;
    const char* idAttribute = attributeOf(element, "id");
    if (!idAttribute) {
        warn(String::format("Cannot construct link because id attribute is missing. (%s)", name.c_str()),
             kLinkSource);
        return nullptr;
    }
    const String idText(idAttribute);
    const TwxUuid id = TwxUuid::fromText(idText);

    // Every attachment made here points at its resource already, so that a
    // folder's link (no owner to resolve through) never needs resolving.
    if (const char* url = attributeOf(element, "url")) {
        TwxRef ref{String(url)};
        const String contentType = attributeTextOf(element, "content-type");
        if (isBeforeVersion1_1(store)) {
            if (contentType.isEmpty())
                warn(String::format("Cannot construct link from v1.0 Store because content-type is missing [id=%s]",
                                    idText.c_str()),
                     kLinkSource);
            const String folder = resourceKindFolder(contentType);
            const String refText = ref.toText();
            if (!folder.isEmpty() && !refText.startsWith(folder + "/"))
                ref = TwxRef(folder + "/" + refText);
        }
        auto attachment = std::make_unique<TwxAttachment>(ref, owner);
        if (store.hasResource(ref)) {
            TwxResource* resource = store.getResource(ref);
            if (!id.equals(TwxUuid::nil()))
                resource->setId(id);
            // A link that names no type leaves the resource's own type.
            if (!contentType.isEmpty())
                resource->setContentType(contentType);
            attachment->setResource(resource);
            return attachment.release();
        }
        warn(String::format("Requested link not found in store: %s", ref.toText().c_str()), kLinkSource);
        attachment->setResource(
            keepInArchive(store, std::make_unique<TwxResource>(ref.location(), contentType, id)));
        return attachment.release();
    }

    for (TwxAttachment* stored : store.attachments()) {
        TwxResource* resource = stored->heldResource();
        if (!resource) {
            try {
                resource = stored->getResource();
            } catch (const TwxException&) {
                continue; // a link of the store to a missing file
            }
        }
        if (resource->id().equals(id)) {
            auto attachment = std::make_unique<TwxAttachment>(TwxRef(resource->getName(), String()), owner);
            attachment->setResource(resource);
            return attachment.release();
        }
    }
    warn(String::format("Requested link not found in store: %s", idText.c_str()), kLinkSource);
    return nullptr;
}

void TwxXmlConverter::loadFormData(TwxAttachment& attachment, TwxStore& store, TwxDataContainer& container) {
    if (&container == static_cast<TwxDataContainer*>(&store))
        return;
    const TwxResource* resource = attachment.getResource();
    const char* bytes = reinterpret_cast<const char*>(resource->data());
    TiXmlDocument document;
    if (!parseXmlKeepingSpace(document, std::string_view(bytes ? bytes : "", bytes ? resource->size() : 0)) ||
        !document.RootElement())
        throw TwxException(toolkit::translate("Invalid Form Def"));
    readForm(store, *document.RootElement());
    initSchemaDataOf(static_cast<const TiXmlElement*>(document.RootElement()), container, session_);
}

namespace {

// A bounded reader of the markers old descriptions carry: every search
// starts at the position of the last start marker found and never reads
// past the end of the text.
class DescriptionScanner {
public:
    explicit DescriptionScanner(std::string text) : text_(std::move(text)) {}

    // Moves to the next start marker; false when there is none.
    bool seek(const char* marker) {
        const size_t found = text_.find(marker, position_);
        if (found == std::string::npos)
            return false;
        position_ = found;
        markerEnd_ = found + std::char_traits<char>::length(marker);
        return true;
    }
    // The text from the end of the last start marker up to the next end
    // marker; false when the end marker is missing.
    bool textUpTo(const char* endMarker, std::string& out) const {
        const size_t end = text_.find(endMarker, markerEnd_);
        if (end == std::string::npos)
            return false;
        out = text_.substr(markerEnd_, end - markerEnd_);
        return true;
    }
    // Seeks start, then takes the text up to end.
    bool between(const char* start, const char* end, std::string& out) {
        return seek(start) && textUpTo(end, out);
    }
    // The search of the next entry starts after the last start marker.
    void skipMarker() { position_ = markerEnd_; }

private:
    std::string text_;
    size_t position_ = 0;
    size_t markerEnd_ = 0;
};

void attachLegacyNote(Twixie& twixie, TwxStore& store, const std::string& text, const std::string& idText) {
    auto note = std::make_unique<TwxResource>(String(text), String(resource_kinds::kNote));
    note->setId(TwxUuid::fromText(String(idText)));
    if (TwxResource* kept = keepInArchive(store, std::move(note)))
        appendAttachment(twixie.attachments(), std::make_unique<TwxAttachment>(kept, &twixie));
}

void attachLegacyLink(Twixie& twixie, const std::string& kind, const std::string& location,
                      const std::string& linkName, const std::string& idText) {
    String contentType(kind);
    String name(location);
    normaliseLegacyResource(contentType, name);
    TwxAttachment* attachment = twixie.addAttachment(TwxRef(name, String()));
    String trimmedName(linkName);
    trimmedName.trim();
    attachment->name = trimmedName;
    try {
        TwxResource* resource = attachment->getResource();
        resource->setId(TwxUuid::fromText(String(idText)));
        resource->setContentType(contentType);
    } catch (const TwxException&) {
        // The file is missing: the link stays, unresolved.
    }
}

} // namespace

void TwxXmlConverter::readDescriptionLinks(Twixie& twixie, TwxStore& store) {
    if (!twixie.attachments().isEmpty())
        return;
    DescriptionScanner scanner(twixie.getDescription().toStdString());
    if (!scanner.seek("Cartelle Markup"))
        return;
    std::string kind;
    std::string idText;
    while (scanner.between("icons/", ".", kind) && scanner.between("?id=", "\"", idText)) {
        if (kind == resource_kinds::kNote) {
            std::string text;
            if (!scanner.between("size=3>", "</font>", text))
                return;
            attachLegacyNote(twixie, store, text, idText);
        } else if (!kind.empty()) {
            std::string location;
            std::string linkName;
            if (!scanner.seek("href=") || !scanner.between("\"", "\"", location) ||
                !scanner.between(">", "</a>", linkName))
                return;
            attachLegacyLink(twixie, kind, location, linkName, idText);
        }
        scanner.skipMarker();
    }
}

} // namespace vantorel::twx
