/*
 * Looks up an attachment's resource on first demand and keeps the pointer, so later calls skip the
 * store.
 */
#include "twx/TwxAttachment.h"

#include "twx/TwxDataContainer.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

namespace vantorel::twx {

TwxAttachment::TwxAttachment(TwxResource* resource, TwxDataContainer* owner)
    : name(resource ? resource->getName() : toolkit::String()), owner_(owner), resource_(resource) {}

TwxResource* TwxAttachment::getResource() {
    // A lookup that throws leaves this null, so the next call tries again.
    if (!resource_)
        resource_ = owner_->store()->getResource(TwxRef(ref.location(), toolkit::String()));
    return resource_;
}

} // namespace vantorel::twx
