// The store's resources: they live in its archive, a folder archive on "."
// until a reader gives the store another.
#include "twx/TwxStore.h"

#include "toolkit/Translate.h"
#include "twx/TwxArchive.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"

namespace vantorel::twx {

using toolkit::String;

namespace {

// The store falls back to this folder, relative to the process's working directory.
const char* const kCurrentFolder = ".";

} // namespace

// Makes the folder archive on first use, even from const methods, so callers get a valid reference
// whether or not one was set.
TwxArchive& TwxStore::archive() const {
    if (!archive_)
        archive_.reset(new FileTwxArchive(kCurrentFolder));
    return *archive_;
}

void TwxStore::setArchive(TwxArchive* archive) {
    if (archive == archive_.get())
        return;
    // The outgoing archive is kept, not deleted, so references handed out by archive() stay valid
    // after the switch.
    if (archive_)
        retiredArchives_.push_back(std::move(archive_));
    archive_.reset(archive);
}

bool TwxStore::hasResource(const TwxRef& ref) const {
    // Only the location is looked up; the reference's id plays no part.
    return archive().hasResource(ref.location());
}

TwxResource* TwxStore::getResource(const TwxRef& ref) const {
    // Never yields null to the caller: an unreported resource and a null answer both end in the
    // exception.
    TwxResource* resource = hasResource(ref) ? archive().getResource(ref.location()) : nullptr;
    if (!resource)
        throw TwxException(String(toolkit::translate("The resource was not found: ")) + ref.location());
    return resource;
}

bool TwxStore::addResource(TwxResource* resource) {
    return archive().addResource(resource);
}

TwxCollection<String>* TwxStore::listResourceIds() const {
    auto* ids = new TwxCollection<String>(true, &compareStringItems);
    for (const String* name : archive().names())
        appendText(*ids, *name);
    return ids;
}

} // namespace vantorel::twx
