#pragma once
// A store's named folder of markups, with its attachments and saved views,
// and the comparers that pick markups out of collections.
//
// Ownership: collections made by the store's provider own their markups;
// subsets and copies hold the same markups without owning them and are
// sealed, read-only views that must not outlive their source. Views and
// frames are owned by their collection.
//
// Failures: inserting into a sealed collection throws TwxException
// "CollectionIsSealed"; a bad range throws "OutOfRange".

#include "toolkit/String.h"
#include "twx/Twixie.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCollection.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxUuid.h"

#include <cstdint>
#include <vector>

namespace vantorel::twx {

class TwixieIdIndex;
class TwxResource;
class TwxStore;

// One map frame a view shows: a document, a page and a map frame by index
// or id.
struct TwxViewFrame {
    // A new document id, page 0, map frame -1, the nil frame id.
    TwxViewFrame();

    TwxUuid docId;
    int32_t page = 0;
    int32_t mapframeIndex = -1;
    TwxUuid frameId;

    // 0 when the frame ids are equal (so any two frames without one are the
    // same); else by document id, page, then map-frame index.
    static int compare(const TwxViewFrame* a, const TwxViewFrame* b);
};

// A saved view: a markup filter text and the frames it shows.
class TwxView {
public:
    explicit TwxView(const toolkit::String& name);

    toolkit::String filter;
    toolkit::String name;

    TwxCollection<TwxViewFrame>& frames() { return frames_; }
    const TwxCollection<TwxViewFrame>& frames() const { return frames_; }
    // Removes (and deletes) the first frame that compares as the same;
    // false when none does.
    bool removeFrame(const TwxViewFrame& frame);

    // By name, then by filter.
    static int compare(const TwxView* a, const TwxView* b);

private:
    TwxCollection<TwxViewFrame> frames_{true, &TwxViewFrame::compare};
};

// Decides whether a markup belongs to a selection.
class TwixieComparer {
public:
    virtual ~TwixieComparer() = default;
    virtual bool matches(const Twixie& twixie, const void* argument) const = 0;
};

class BasicTwixieComparer : public TwixieComparer {
public:
    using Match = bool (*)(const Twixie& twixie, const void* argument);

    explicit BasicTwixieComparer(Match match) : match_(match) {}
    bool matches(const Twixie& twixie, const void* argument) const override { return match_(twixie, argument); }

    // Every markup.
    static const BasicTwixieComparer& instance();
    // Markups whose id text equals the argument's (a const TwxUuid*).
    static const BasicTwixieComparer& byId();
    // Markups that use the schema the argument names (a const String*).
    static const BasicTwixieComparer& bySchema();

private:
    Match match_;
};

class TwixieCollection : public TwxCollection<Twixie> {
public:
    TwixieCollection(TwxStore* store, bool owning);
    ~TwixieCollection() override;

    // As TwxCollection's, and reported to the id indexes of the providers
    // that hold the collection.
    bool insert(Twixie* item, int32_t index = kEnd) override;
    bool remove(const Twixie* item) override;
    bool detach(const Twixie* item) override;
    void clear() override;

    toolkit::String name;
    // The name of the view to show first.
    toolkit::String initialView;

    TwxStore* store() const { return store_; }
    TwxAttachmentCollection& attachments() { return attachments_; }
    const TwxAttachmentCollection& attachments() const { return attachments_; }
    TwxCollection<TwxView>& views() { return views_; }
    const TwxCollection<TwxView>& views() const { return views_; }
    // Removes (and deletes) the first view that compares as the same;
    // false when none does or the collection is sealed.
    bool removeView(const TwxView& view);

    // Appends a view named "Default" (translated) of the document's first
    // page and makes it the initial view.
    void addDocumentView(const TwxResource& document);

    // A new sealed, non-owning collection of the same store and name with
    // the markups the comparer accepts, in order.
    TwixieCollection* subset(const TwixieComparer& comparer, const void* argument) const;
    // The same with every markup.
    TwixieCollection* copy() const;
    // A new markup of this store, copied from twixie (form conflicts decided
    // by filter), appended and returned.
    Twixie* addCopy(const Twixie& twixie, TwxFormFilter filter);

private:
    friend class TwixieIdIndex;

    // An id index that holds the collection, and the collection's order in
    // it.
    struct IndexPlace {
        TwixieIdIndex* index;
        uint64_t order;
    };

    TwxStore* store_;
    // Usually one; none for subsets and copies.
    std::vector<IndexPlace> indexes_;
    TwxAttachmentCollection attachments_;
    TwxCollection<TwxView> views_{true, &TwxView::compare};
};

// The collection holds a markup with the id text of twixie.
bool containsTwixieWithId(const TwixieCollection& collection, const Twixie& twixie);

} // namespace vantorel::twx
