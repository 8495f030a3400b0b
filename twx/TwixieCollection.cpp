/*
 * Keeps a folder's list of markups in step with the id indexes that hold it, and picks markups out
 * into sealed subsets. Insert, detach and clear report to the indexes in indexes_, and remove
 * deletes what detach let go if the collection owns it. A subset shares the source's markup
 * pointers and is given no index places here. Views and frames sit in lists of their own, where
 * removal finds its target by comparison, not by address.
 */
#include "twx/TwixieCollection.h"

#include "toolkit/Translate.h"
#include "twx/Twixie.h"
#include "twx/TwixieIdIndex.h"
#include "twx/TwxResource.h"

#include <memory>
#include <new>

namespace vantorel::twx {

using toolkit::String;

namespace {

template <class T>
int threeWay(T a, T b) {
    // Compared rather than subtracted, because the difference of two far-apart int32_t values can
    // overflow; pages 2 and 5 give -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Removes the first item of items that compares as the same as key.
template <class T>
bool removeFirstSame(TwxCollection<T>& items, const T& key) {
    // key may be a separate object that only compares as the same, so remove is handed the stored
    // item's own address.
    const int32_t index = items.indexOf(&key);
    return index >= 0 && items.remove(items.itemAt(uint32_t(index)));
}

} // namespace

// ------------------------------------------------------------ views

TwxViewFrame::TwxViewFrame() : frameId(TwxUuid::nil()) {}

int TwxViewFrame::compare(const TwxViewFrame* a, const TwxViewFrame* b) {
    if (a->frameId.compare(b->frameId) == 0)
        return 0;
    if (const int byDoc = a->docId.compare(b->docId))
        return byDoc;
    if (const int byPage = threeWay(a->page, b->page))
        return byPage;
    return threeWay(a->mapframeIndex, b->mapframeIndex);
}

TwxView::TwxView(const String& name) : name(name) {}

bool TwxView::removeFrame(const TwxViewFrame& frame) {
    return removeFirstSame(frames_, frame);
}

int TwxView::compare(const TwxView* a, const TwxView* b) {
    if (const int byName = a->name.compare(b->name))
        return byName;
    return a->filter.compare(b->filter);
}

// ------------------------------------------------------------ comparers

const BasicTwixieComparer& BasicTwixieComparer::instance() {
    static const BasicTwixieComparer comparer([](const Twixie&, const void*) { return true; });
    return comparer;
}

const BasicTwixieComparer& BasicTwixieComparer::byId() {
    static const BasicTwixieComparer comparer([](const Twixie& twixie, const void* argument) {
        // The cast is unchecked, so the argument must point to a TwxUuid; null matches no markup.
        return argument && twixie.getId().equals(*static_cast<const TwxUuid*>(argument));
    });
    return comparer;
}

const BasicTwixieComparer& BasicTwixieComparer::bySchema() {
    static const BasicTwixieComparer comparer([](const Twixie& twixie, const void* argument) {
        return argument && twixie.usesSchema(*static_cast<const String*>(argument), false);
    });
    return comparer;
}

// ------------------------------------------------------------ collections

TwixieCollection::TwixieCollection(TwxStore* store, bool owning)
    : TwxCollection<Twixie>(owning), store_(store) {}

// This body runs before the base class lets go of the markups, which leave still has to read. Each
// leave erases its place from indexes_, so the loop ends.
TwixieCollection::~TwixieCollection() {
    // Providers leave their index before they delete a collection; this
    // keeps the markups' count of indexes right for one deleted otherwise.
    while (!indexes_.empty())
        indexes_.back().index->leave(*this);
}

bool TwixieCollection::insert(Twixie* item, int32_t index) {
    // Taken before the insert, while count() is still the old one: with 3 markups, index 3 or a
    // negative index means the end and index 1 does not. Afterwards the count would be 4 and index
    // 3 would look like a middle place.
    const bool last = index < 0 || uint32_t(index) >= count();
    if (!TwxCollection<Twixie>::insert(item, index))
        return false;
    for (const IndexPlace& place : indexes_)
        place.index->added(item, place.order, last);
    return true;
}

bool TwixieCollection::remove(const Twixie* item) {
    if (!detach(item))
        return false;
    // Deleted only now, because the indexes read the markup's id during detach.
    if (owns())
        delete item;
    return true;
}

bool TwixieCollection::detach(const Twixie* item) {
    if (!TwxCollection<Twixie>::detach(item))
        return false;
    for (const IndexPlace& place : indexes_)
        place.index->removed(item);
    return true;
}

void TwixieCollection::clear() {
    // Reported before the base clear, which may delete the markups whose ids removed reads.
    for (const IndexPlace& place : indexes_) {
        for (const Twixie* twixie : *this)
            place.index->removed(twixie);
    }
    TwxCollection<Twixie>::clear();
}

bool TwixieCollection::removeView(const TwxView& view) {
    return !isSealed() && removeFirstSame(views_, view);
}

TwixieCollection* TwixieCollection::subset(const TwixieComparer& comparer, const void* argument) const {
    auto result = std::make_unique<TwixieCollection>(store_, false);
    // Only the name goes along; initialView, views and attachments stay empty in the subset.
    result->name = name;
    for (Twixie* twixie : *this) {
        if (comparer.matches(*twixie, argument))
            result->append(twixie);
    }
    result->seal();
    return result.release();
}

TwixieCollection* TwixieCollection::copy() const {
    return subset(BasicTwixieComparer::instance(), nullptr);
}

Twixie* TwixieCollection::addCopy(const Twixie& twixie, TwxFormFilter filter) {
    std::unique_ptr<Twixie> copy(Twixie::create(store_, true));
    if (!copy)
        throw std::bad_alloc();
    // Copied before it is appended, so that the indexes enter the markup under the id it has after
    // the copy.
    copy->copyFrom(twixie, filter);
    if (!append(copy.get()))
        throw std::bad_alloc();
    return copy.release();
}

bool containsTwixieWithId(const TwixieCollection& collection, const Twixie& twixie) {
    std::unique_ptr<TwixieCollection> found(collection.subset(BasicTwixieComparer::byId(), &twixie.getId()));
    return found->count() > 0;
}

void TwixieCollection::addDocumentView(const TwxResource& document) {
    auto view = std::make_unique<TwxView>(toolkit::translate("Default"));
    auto frame = std::make_unique<TwxViewFrame>();
    frame->docId = document.id();
    frame->page = 0;
    frame->mapframeIndex = -1;
    if (!view->frames().append(frame.get()))
        throw std::bad_alloc();
    // The view's list owns the frame from here on; keeping it in the unique_ptr too would delete
    // it twice.
    frame.release();
    initialView = view->name;
    if (!views_.append(view.get()))
        throw std::bad_alloc();
    view.release();
}

} // namespace vantorel::twx
