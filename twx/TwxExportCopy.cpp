/*
 * Builds a second store from a source store, so that an exporter can change coordinates or tables
 * without touching the original. The copy gets an archive that forwards lookups to the source's
 * archive, then the tables, then the store-level values, and last each collection with its views,
 * attachments and markups. Markups refer to schemas, styles and coordinate systems by id, which is
 * why the tables go in before them. The borrowed archive keeps a plain reference to its lender, so
 * the source store has to live longer than the copy.
 */
#include "twx/TwxExportCopy.h"

#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

namespace vantorel::twx {

using toolkit::String;

// ------------------------------------------------------------ borrowed archive

BorrowedTwxArchive::BorrowedTwxArchive(TwxArchive& lender) : lender_(lender) {
    // The lender's names, so that listing the copy's resources lists them.
    for (const String* name : lender.names()) {
        if (!appendName(*name))
            throw std::bad_alloc();
    }
    // These texts are a snapshot taken at construction; a later change in the lender does not show
    // here, whereas isOpen and the lookups ask the lender each time.
    label_ = lender.getLabel();
    baseLocation_ = lender.baseLocation();
    sourcePath_ = lender.sourcePath();
    creationText_ = lender.creationText();
    modificationText_ = lender.modificationText();
}

BorrowedTwxArchive::~BorrowedTwxArchive() = default;

// Resources added here are looked up first, so they win if the lender gains the same name later.
TwxResource* BorrowedTwxArchive::getResource(const String& name) {
    if (TwxResource* own = resources_.find(name))
        return own;
    return lender_.getResource(name);
}

bool BorrowedTwxArchive::hasResource(const String& name) {
    return resources_.contains(name) || lender_.hasResource(name);
}

// A refused resource is not stored, so it stays with the caller. A null one skips the name check
// and is left to the base class to answer.
bool BorrowedTwxArchive::addResource(TwxResource* resource) {
    if (resource && lender_.hasResource(resource->getName()))
        return false;
    return TwxArchive::addResource(resource);
}

// The listed names include the lender's, so being listed is not enough: only a name found in this
// archive's own table reaches the base class's removal.
TwxResource* BorrowedTwxArchive::removeResource(const String& name) {
    return resources_.contains(name) ? TwxArchive::removeResource(name) : nullptr;
}

bool BorrowedTwxArchive::isOpen() const {
    return lender_.isOpen();
}

TwxCollection<String>* BorrowedTwxArchive::saveResources(TwxStore& store, const String& folder) {
    return lender_.saveResources(store, folder);
}

TwxArchive* BorrowedTwxArchive::clone() const {
    return lender_.clone();
}

TwxResource* BorrowedTwxArchive::doGetResource(const String&) {
    // getResource asks the lender instead of loading anything itself.
    return nullptr;
}

// ------------------------------------------------------------ the copy

namespace {

// Adds to what the target already holds rather than replacing it.
void copyViews(const TwixieCollection& from, TwixieCollection& to) {
    to.initialView = from.initialView;
    for (const TwxView* view : from.views()) {
        auto copy = std::make_unique<TwxView>(view->name);
        copy->filter = view->filter;
        for (const TwxViewFrame* frame : view->frames()) {
            auto frameCopy = std::make_unique<TwxViewFrame>(*frame);
            if (!copy->frames().append(frameCopy.get()))
                throw std::bad_alloc();
            // The list owns the frame only once append has succeeded; until then the unique_ptr
            // frees it if the throw above is taken.
            frameCopy.release();
        }
        if (!to.views().append(copy.get()))
            throw std::bad_alloc();
        copy.release();
    }
}

void copyAttachments(const TwixieCollection& from, TwixieCollection& to) {
    for (const TwxAttachment* attachment : from.attachments()) {
        auto copy = std::make_unique<TwxAttachment>(attachment->ref, attachment->owner());
        copy->name = attachment->name;
        // Held resources are never owned by an attachment: sharing is safe.
        copy->setResource(attachment->heldResource());
        if (!to.attachments().append(copy.get()))
            throw std::bad_alloc();
        copy.release();
    }
}

void copyTables(const TwxStore& from, TwxStore& to) {
    from.schemas().forEach([&](const String&, TwxSchema* schema) { to.addSchema(*schema, false); });
    from.styles().forEach([&](const String&, TwxStyle* style) { to.addStyle(*style); });
    from.coordSystems().forEach([&](const String&, TwxCoordSys* coordSys) { to.addCoordSys(*coordSys); });
    // Without a default system in the source, the copy keeps the one it was constructed with.
    if (from.defaultCoordSys().type != TwxCoordSys::kNone)
        to.setDefaultCoordSys(from.defaultCoordSys());
}

} // namespace

std::unique_ptr<TwxStore> copyStoreForExport(TwxStore& source) {
    auto copy = std::make_unique<TwxStore>();
    // Set before anything is copied, so that resource lookups made during the later steps already
    // reach the lender.
    copy->setArchive(new BorrowedTwxArchive(source.archive()));
    copyTables(source, *copy);
    // The store-level values, after the default system, whose reference
    // they carry as the caller's store has it.
    copy->TwxDataContainer::copyFrom(source, nullptr);
    copy->setVersion(source.version());
    copy->setFormsAsData(source.formsAsData());
    copy->setSourcePath(source.getSourcePath());
    copy->setExportPath(source.exportPath());
    for (const TwixieCollection* collection : source.provider().collections()) {
        // Done even for a collection without markups, so empty ones appear in the copy too.
        TwixieCollection* target = copy->provider().getOrCreateCollection(collection->name);
        copyViews(*collection, *target);
        copyAttachments(*collection, *target);
        for (const Twixie* twixie : *collection)
            target->addCopy(*twixie, nullptr);
    }
    return copy;
}

} // namespace vantorel::twx
