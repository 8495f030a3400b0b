/*
 * Turns host annotations into markups of the front document's store and carries later edits of
 * those annotations over to them. The annotation-added handler acts only while the flag behind its
 * client data is set; the fill then reads the annotation, writes the markup's id into the
 * annotation's info dictionary and hands the markup to the session collection. That id is what
 * ties the two together: the annotation-changed handler reads it back to find the markup, or to
 * remove it once the annotation has "ExData". Lookups start at geo's document manager and give
 * null when a step is missing, which ends the work quietly.
 */
#include "pinlore/MarkupNotifications.h"

#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "libacro/AVDocManager.h"
#include "libacro/Annotations.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "pinlore/PlotwiseCalls.h"
#include "platform/UserIdentity.h"
#include "plugin/Events.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/Splitter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"

#include <cstring>
#include <memory>

namespace vantorel::pinlore {

std::uint8_t markupToolArmed = 0;

namespace {

using toolkit::String;

// Success is reported apart from the pointer that the entry fills in, so a failed call gives null
// whatever it wrote there.
libacro::AVDocManager* documentManagerOfGeo() {
    libacro::AVDocManager* manager = nullptr;
    return geo::call<21>(&manager) ? manager : nullptr;
}

twx::TwxStore* frontStore(libacro::AVDocManager& manager) {
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager);
    // The property table hands back an untyped pointer, so this cast holds only while nothing but
    // a TwxStore is kept under the store key.
    return document ? static_cast<twx::TwxStore*>(
                          document->properties().find(String(plotwise::notification::kStoreKey)))
                    : nullptr;
}

// The map frame of the front geo page under the first corner of "Rect";
// null without "Rect" or outside every map frame.
const geokit::Mapframe* mapframeUnderRect(libacro::AVDocManager& manager, host::CosObj annot) {
    const host::CosObj rect = host::cosDictGet(annot, "Rect");
    if (host::cosType(rect) != host::CosType::Array || host::cosArrayLength(rect) < 2)
        return nullptr;
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager);
    if (!page)
        return nullptr;
    // A "Rect" of [72 100 200 180] looks up the point (72, 100), converted from the host's
    // fixed-point numbers. The opposite corner plays no part, so an annotation that straddles two
    // map frames belongs to the one under its first corner.
    return page->mapframeAtPoint(host::fixedToDouble(host::cosFixedValue(host::cosArrayGet(rect, 0))),
                                 host::fixedToDouble(host::cosFixedValue(host::cosArrayGet(rect, 1))));
}

String entryText(host::CosObj dict, const char* key) {
    String text;
    pdflkit::readCosValue(text, host::cosDictGet(dict, key));
    return text;
}

void linkAnnotToMarkup(host::CosObj annot, const twx::Twixie& markup) {
    const host::CosDoc cosDoc = host::cosDocOf(annot);
    host::CosObj info = pdflkit::getInfoDict(cosDoc, annot, true);
    if (!pdflkit::isCosDict(info)) {
        info = host::cosNewDict(cosDoc, false);
        host::cosDictPut(annot, pdflkit::kInfoKey, info);
    }
    host::cosDictPut(info, "TWX", pdflkit::newCosString(markup.getId().toText(), cosDoc));
}

// "ExData": the markup named by the link leaves the front store and the
// link leaves the annotation.
void unlinkAnnot(host::CosObj annot) {
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    if (pdflkit::isCosDict(info) && host::cosDictKnown(info, "TWX")) {
        const twx::TwxUuid id = twx::TwxUuid::fromText(pdflkit::cosValueToString(host::cosDictGet(info, "TWX")));
        libacro::AVDocManager* manager = documentManagerOfGeo();
        if (twx::TwxStore* store = manager ? frontStore(*manager) : nullptr)
            store->provider().removeTwixie(id);
    }
    // Runs even when no id was found or no store is at hand, so later changes of the annotation
    // find no link to follow.
    host::cosDictRemove(annot, pdflkit::kInfoKey);
}

void replaceTags(twx::Twixie& markup, const String& category) {
    // The old tags go before the category is looked at, so an empty category leaves the markup
    // without tags. "Roof,Wall" gives two tags.
    markup.tags().clear();
    if (category.isEmpty())
        return;
    toolkit::StringVec pieces;
    toolkit::Splitter(',', true, category).toVec(pieces);
    for (uint32_t i = 0; i < pieces.count(); ++i)
        markup.tags().append(toolkit::newStringCell(*pieces.at(i)));
}

// Replaces a text of the markup when the annotation's differs; whether it did.
template <class Getter, class Setter>
bool takeChangedText(twx::Twixie& markup, const String& text, Getter get, Setter set) {
    // An equal text must not count as a change, because the caller raises an event for whatever is
    // reported as changed.
    if (text == (markup.*get)())
        return false;
    (markup.*set)(text);
    return true;
}

// "M": a new revision when the annotation's time differs from the last
// revision's, by the process's user (else the markup's).
bool takeModifiedTime(twx::Twixie& markup, const String& pdfDate) {
    if (pdfDate.isEmpty())
        return false;
    std::tm fields = twx::parseTimestamp(pdfDate);
    // The annotation's date is parsed and written out again in ISO form, so that the two times can
    // be compared as text.
    if (twx::formatIsoTimestampFields(fields) == markup.getModifiedTimestamp())
        return false;
    const std::string login = platform::userName();
    const String user = login.empty() ? markup.getUser() : String(login);
    markup.addRevision(twx::TwxRevision(twx::TwxUuid(), twx::nowTimestamp(), user));
    return true;
}

bool takeProperties(twx::Twixie& markup, host::CosObj annot) {
    replaceTags(markup, entryText(annot, "Category"));
    bool changed = takeChangedText(markup, entryText(annot, "Contents"), &twx::Twixie::getDescription,
                                   &twx::Twixie::setDescription);
    // The |= evaluates its right side even when changed is already true. A short-circuiting ||
    // would stop at the first difference and leave the remaining entries out of the markup.
    changed |= takeChangedText(markup, entryText(annot, "Subj"), &twx::Twixie::getSnippet,
                               &twx::Twixie::setSnippet);
    const String user = entryText(annot, "T");
    if (!user.isEmpty())
        changed |= takeChangedText(markup, user, &twx::Twixie::getUser, &twx::Twixie::setUser);
    // Has to follow "T": without a process user name the new revision is credited to the markup's
    // user, which by now is the one the annotation names.
    changed |= takeModifiedTime(markup, entryText(annot, "M"));
    return changed;
}

// Tells geo's document manager's observers that the annotation's markup
// changed, for the page "P" names; nothing without one.
void raiseAnnotChanged(libacro::AVDocManager& manager, host::PDAnnot annotation, host::CosObj annot) {
    const host::CosObj pageDict = host::cosDictGet(annot, "P");
    if (host::cosIsNull(pageDict))
        return;
    const host::PDDoc document = host::pdDocFromCosDoc(host::cosDocOf(annot));
    const int number = document ? host::pdDocPageNumberOf(document, pageDict) : -1;
    // Page numbers count from 0, so 0 is a valid page and only negative values, such as the -1 for
    // a missing document, end the call.
    if (number < 0)
        return;
    const host::PDPage page = host::pdDocAcquirePage(document, number);
    libacro::AnnotEventArgs changed(page, annotation, 0);
    // The acquired page must be released on both ways out. An exception from an observer is caught
    // just long enough to do that and then travels on to the caller.
    try {
        manager.notifyAll(&changed);
    } catch (...) {
        host::pdPageRelease(page);
        throw;
    }
    host::pdPageRelease(page);
}

// The front store's markup a linked annotation names; null when the
// annotation, the front document or the store cannot say.
twx::Twixie* linkedMarkup(libacro::AVDocManager& manager, host::CosObj annot) {
    if (!host::cosDocOf(annot) || !pdflkit::hasInfoDict(annot) || !libacro::hasActiveGeoDoc(manager))
        return nullptr;
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    if (!pdflkit::isCosDict(info) || !host::cosDictKnown(info, "TWX"))
        return nullptr;
    twx::TwxStore* store = frontStore(manager);
    if (!store)
        return nullptr;
    const twx::TwxUuid id = twx::TwxUuid::fromText(pdflkit::cosValueToString(host::cosDictGet(info, "TWX")));
    return store->provider().findTwixie(id);
}

} // namespace

ChangedKeyGroup changedKeyGroup(const char* key) {
    static const char* const kGeometry[] = {"L", "Vertices", "Rect", "BS", "C", "IC"};
    static const char* const kProperties[] = {"Contents", "Category", "T", "RC", "M", "Subj"};
    // Keys are compared exactly and with case: "Rect" is geometry, while "rect" falls through both
    // tables and gives None.
    for (const char* name : kGeometry)
        if (std::strcmp(key, name) == 0)
            return ChangedKeyGroup::Geometry;
    for (const char* name : kProperties)
        if (std::strcmp(key, name) == 0)
            return ChangedKeyGroup::Properties;
    return ChangedKeyGroup::None;
}

twx::TwixieCollection* sessionCollection(twx::TwxStore& store, const libacro::AVDocManager& manager) {
    return store.provider().getOrCreateCollection(manager.identifier().text(0));
}

void onAnnotCreated(const host::Notification& notification, void* clientData) {
    auto* armed = static_cast<std::uint8_t*>(clientData);
    if (!armed || !*armed)
        return;
    geo::call<40>(geo::clientId());
    // The result is not looked at: an annotation that cannot be filled still uses up the
    // activation, so the next annotation added is not taken in its place.
    fillNewMarkup(notification.annot);
    *armed = 0;
}

bool fillNewMarkup(host::PDAnnot annotation, const std::string& name) {
    const host::CosObj annot = host::pdAnnotCosObj(annotation);
    libacro::AVDocManager* manager = documentManagerOfGeo();
    twx::TwxStore* store = manager ? frontStore(*manager) : nullptr;
    if (!store)
        return false;
    twx::TwixieCollection* collection = sessionCollection(*store, *manager);
    // The markup belongs to this pointer until the collection takes it, so the early returns
    // below, and host errors thrown on the way, destroy the unfinished markup.
    std::unique_ptr<twx::Twixie> markup(twx::Twixie::create(store, true));
    if (!collection || !markup)
        return false;
    const geokit::Mapframe* mapframe = mapframeUnderRect(*manager, annot);
    if (!acrokit::PdflTwxConverter::readAnnotProperties(*markup, mapframe, nullptr, nullptr, annotation))
        return false;
    libacro::fillAuthorFromIdentity(*markup);
    if (!name.empty())
        markup->setName(toolkit::String(name));
    // Linking needs the markup's id and so must come before release() empties the pointer. It also
    // comes after the last return of false, so an annotation that could not be read gets no link.
    linkAnnotToMarkup(annot, *markup);
    collection->append(markup.release());
    return true;
}

void onAnnotChanged(const host::Notification& notification, void*) {
    const host::CosObj annot = host::pdAnnotCosObj(notification.annot);
    if (host::cosDictKnown(annot, "ExData")) {
        unlinkAnnot(annot);
        return;
    }
    const ChangedKeyGroup group = changedKeyGroup(host::atomToString(notification.key).c_str());
    if (group == ChangedKeyGroup::None)
        return;
    libacro::AVDocManager* manager = documentManagerOfGeo();
    twx::Twixie* markup = manager ? linkedMarkup(*manager, annot) : nullptr;
    if (!markup)
        return;
    bool changed = false;
    if (group == ChangedKeyGroup::Geometry) {
        acrokit::PdflTwxConverter::annotToTwixie(mapframeUnderRect(*manager, annot), *markup, nullptr,
                                                 notification.annot);
        // The old and new geometry are not compared, so a "Rect" change raises the event even if
        // the markup ends up the same. A change of "RC" raises it only when one of the entries
        // read by takeProperties differs.
        changed = true;
    }
    changed |= takeProperties(*markup, annot);
    if (changed)
        raiseAnnotChanged(*manager, notification.annot, annot);
}

} // namespace vantorel::pinlore
