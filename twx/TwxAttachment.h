#pragma once
// A container's link to a resource: a reference whose location is the
// resource's name in the store's archive (id optional), the attachment's
// own name, the container whose store resolves the resource, and the
// resolved resource (not owned).

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxRef.h"

namespace vantorel::twx {

class TwxDataContainer;
class TwxResource;

class TwxAttachment {
public:
    // Holds the resource; name = the resource's name; empty reference.
    TwxAttachment(TwxResource* resource, TwxDataContainer* owner);
    // Resolved later through the owner's store; empty name.
    TwxAttachment(const TwxRef& ref, TwxDataContainer* owner) : ref(ref), owner_(owner) {}

    TwxRef ref;
    toolkit::String name;

    TwxDataContainer* owner() const { return owner_; }
    TwxResource* heldResource() const { return resource_; }
    // Points the attachment at a resource someone else owns.
    void setResource(TwxResource* resource) { resource_ = resource; }
    // The held resource, else the owner's store's resource named by the
    // reference's location (kept from then on). Throws TwxException
    // "The resource was not found: " + location when the store lacks it.
    TwxResource* getResource();
    // location, then "#" and id when there is an id.
    toolkit::String refText() const { return ref.toText(); }

private:
    TwxDataContainer* owner_;
    TwxResource* resource_ = nullptr;
};

// A container's attachments: owning, and two attachments with equal
// reference texts count as the same (indexOf).
class TwxAttachmentCollection : public TwxCollection<TwxAttachment> {
public:
    TwxAttachmentCollection() : TwxCollection<TwxAttachment>(true, &sameReference) {}

private:
    static int sameReference(const TwxAttachment* a, const TwxAttachment* b) {
        return a->refText().compare(b->refText());
    }
};

} // namespace vantorel::twx
