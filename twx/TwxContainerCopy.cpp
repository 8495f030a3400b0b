// Copying containers between stores, and attaching resources: the parts of
// a container that reach into the store's archive.
#include "twx/TwxDataContainer.h"

#include "twx/TwxArchive.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <memory>

namespace vantorel::twx {

using toolkit::String;

TwxDataContainer::TwxDataContainer(const TwxDataContainer& source) : TwxDataContainer(source.store_) {
    copyFrom(source, nullptr);
}

namespace {

// The resource of name in store: an equal one already there, else the
// clone, which the store's archive takes over. Null when neither could be
// had.
TwxResource* adoptClone(TwxStore& store, const TwxResource& resource) {
    std::unique_ptr<TwxResource> clone(resource.clone());
    if (store.addResource(clone.get()))
        return clone.release();
    const TwxRef byName(resource.getName(), String());
    return store.hasResource(byName) ? store.getResource(byName) : nullptr;
}

} // namespace

void TwxDataContainer::copyFrom(const TwxDataContainer& source, TwxFormFilter filter) {
    if (&source == this)
        return;
    clear();
    revisions_.clear();
    for (const TwxRevision* revision : source.revisions_)
        revisions_.append(new TwxRevision(*revision));
    copyOwnSchemaAndProperties(source);
    copyFormSchemas(source, filter);
    for (const TwxSchemaData* record : source.schemaData_)
        record->copyValuesTo(*addSchemaData(record->schemaUrl));
    copyAttachments(source);
    for (const String* link : source.links())
        appendText(links(), *link);
}

void TwxDataContainer::copyOwnSchemaAndProperties(const TwxDataContainer& source) {
    std::unique_ptr<TwxCollection<TwxSchemaField>> fields(source.ownSchema().getAllFields(false));
    for (const TwxSchemaField* field : *fields) {
        auto copy = std::make_unique<TwxSchemaField>(*field);
        if (ownSchemaToChange().addField(copy.get()))
            copy.release();
    }
    // Every free property, also one set without a describing field.
    source.values().forEach([this](const String& name, const String* text) { setProperty(name, *text); });
}

void TwxDataContainer::copyFormSchemas(const TwxDataContainer& source, TwxFormFilter filter) {
    for (const TwxSchema* schema : source.formSchemas_) {
        const bool replace = filter && store_->hasConflictingSchema(*schema) && filter(*schema);
        store_->addSchema(*schema, replace);
    }
}

void TwxDataContainer::copyAttachments(const TwxDataContainer& source) {
    const bool otherStore = source.store_ != store_;
    for (TwxAttachment* from : source.attachments()) {
        auto attachment = std::make_unique<TwxAttachment>(TwxRef(), this);
        attachment->name = from->name;
        attachment->ref = from->ref;
        TwxResource* resource = from->heldResource();
        if (!resource && otherStore) {
            try {
                resource = from->getResource();
            } catch (const TwxException&) {
                // Left unresolved: the reference is kept and resolves once
                // the resource arrives.
            }
        }
        if (resource)
            attachment->setResource(otherStore ? adoptClone(*store_, *resource) : resource);
        if (!attachments().append(attachment.get()))
            throw std::bad_alloc();
        attachment.release();
    }
}

TwxAttachment* TwxDataContainer::addAttachmentForResource(TwxResource* resource) {
    auto attachment = std::make_unique<TwxAttachment>(resource, this);
    const String& name = resource ? resource->getName() : String();
    if (!name.isEmpty() && !store_->hasResource(TwxRef(name, String())))
        store_->addResource(resource);
    if (!attachments().append(attachment.get()))
        throw std::bad_alloc();
    return attachment.release();
}

} // namespace vantorel::twx
