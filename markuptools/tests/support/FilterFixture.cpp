/*
 * Opens a document for filter tests and fills it with annotations of the kinds a filter has to
 * tell apart: linked to a stored markup, linked to an unknown id, plain, link and popup. SetUp
 * makes the filter factory, opens the document and keeps its store. The add helpers build a
 * dictionary with newAnnotDict and put it on a page through addAnnot, while addStoreMarkup fills
 * the store. An annotation and its markup are joined only by the id text under "PXRW:Info".
 */
#include "markuptools/tests/support/FilterFixture.h"

#include "host/AVDoc.h"
#include "host/Atom.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <cstdio>
#include <memory>

namespace markuptools_test {

namespace {

using vantorel::toolkit::String;
namespace pf = vantorel::orvanta::PinloreFiltering;

// The position in the list is the object number: the second entry is "2 0 R", and the last four
// are the pages 3 to 6 named in Kids. Adding a page means changing both Kids and Count.
const std::vector<std::string> kFourPages = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] >>"};

host::CosObj nameObj(host::CosDoc cos, const char* name) {
    return host::cosNewName(cos, false, host::atomFromString(name));
}

} // namespace

void FilterDocumentTest::SetUp() {
    NotificationsTest::SetUp();
    if (HasFatalFailure())
        return;
    // Made before the document opens, so that the document gets the controller checked at the end
    // of SetUp.
    pf::PinloreFilterFactory::instance();
    view_ = openMap(documentToOpen());
    ASSERT_TRUE(view_);
    document_ = host::avDocGetPDDoc(view_);
    auto* geoDoc = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
    ASSERT_NE(geoDoc, nullptr);
    store_ = static_cast<vantorel::twx::TwxStore*>(geoDoc->properties().find(plotwise::notification::kStoreKey));
    ASSERT_NE(store_, nullptr);
    ASSERT_NE(controller(), nullptr);
}

std::string FilterDocumentTest::documentToOpen() {
    return pdfgeo_test::writePdf(folder(), "markups.pdf", kFourPages);
}

// Asks the factory each time and keeps no pointer, since a controller goes when its document's
// view closes.
pf::PinloreFilterController* FilterDocumentTest::controller() const {
    return pf::PinloreFilterFactory::instance().controllerFor(document_);
}

// The dictionary belongs to the document but to no page until addAnnot. Every annotation starts
// with the same rectangle, so those on one page overlap unless a test moves them.
host::CosObj FilterDocumentTest::newAnnotDict(const char* subtype) {
    const host::CosDoc cos = host::pdDocCosDoc(document_);
    const host::CosObj dict = host::cosNewDict(cos, true);
    host::cosDictPut(dict, "Type", nameObj(cos, "Annot"));
    host::cosDictPut(dict, "Subtype", nameObj(cos, subtype));
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (double v : {100.0, 100.0, 140.0, 140.0})
        host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
    host::cosDictPut(dict, "Rect", rect);
    return dict;
}

host::PDAnnot FilterDocumentTest::addAnnot(int page, host::CosObj dict) {
    const host::PDPage pdPage = host::pdDocAcquirePage(document_, page);
    // The page is acquired here and released below on the single path through, and the annotation
    // gets its page reference before it joins the page.
    host::cosDictPut(dict, "P", host::pdPageCosObj(pdPage));
    const host::PDAnnot annot = host::pdAnnotFromCosObj(dict);
    host::pdPageAddAnnot(pdPage, host::AnnotsEnd, annot);
    host::pdPageRelease(pdPage);
    // Adding an annotation is part of the preparation, so a test starts with the needs-save flag
    // clear and can see a change made by the code it runs.
    host::pdDocClearFlags(document_, host::DocNeedsSave);
    return annot;
}

std::string FilterDocumentTest::addStoreMarkup(const FixtureMarkup& markup) {
    char id[40];
    // The counter goes up before use, so the first id ends in 000000000001 and no two markups of a
    // test share one. The text has 36 characters and fits the buffer with its terminator.
    std::snprintf(id, sizeof id, "0F17E500-0000-4000-8000-%012d", ++madeIds_);
    std::unique_ptr<vantorel::twx::Twixie> made(vantorel::twx::Twixie::create(store_, false));
    made->setIdText(String(id));
    made->setUser(String(markup.author));
    made->setTimestamp(String(markup.created));
    // Cleared after the setters, so the markup holds just the revisions listed by the test, and
    // none when the list is empty.
    made->clearRevisions();
    for (const auto& [stamp, user] : markup.revisions)
        made->addRevision(vantorel::twx::TwxRevision(made->getId(), String(stamp), String(user)));
    // Read before release() below, which leaves the pointer empty and passes the markup to the
    // collection.
    const std::string madeId = made->getId().toText().toStdString();
    store_->provider().getOrCreateCollection(String("filter fixture"))->append(made.release());
    return madeId;
}

// The id is not looked up in the store, so the caller decides whether it leads to a markup.
host::PDAnnot FilterDocumentTest::addMarkupAnnotation(int page, const std::string& id) {
    const host::CosDoc cos = host::pdDocCosDoc(document_);
    const host::CosObj dict = newAnnotDict("Square");
    const host::CosObj info = host::cosNewDict(cos, false);
    host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
    host::cosDictPut(dict, "PXRW:Info", info);
    return addAnnot(page, dict);
}

// Popup and parent point at each other. The parent's dictionary changes too, and the flag clearing
// in addAnnot comes after both changes.
host::PDAnnot FilterDocumentTest::addPopup(int page, host::PDAnnot parent) {
    const host::CosObj parentDict = host::pdAnnotCosObj(parent);
    const host::CosObj popup = newAnnotDict("Popup");
    host::cosDictPut(popup, "Parent", parentDict);
    host::cosDictPut(parentDict, "Popup", popup);
    return addAnnot(page, popup);
}

// The popup is added after its markup and so follows it in the page's annotations; the markup's
// annotation is returned, not the popup.
host::PDAnnot FilterDocumentTest::addMarkup(int page, const FixtureMarkup& markup, bool withPopup) {
    const host::PDAnnot annot = addMarkupAnnotation(page, addStoreMarkup(markup));
    if (withPopup)
        addPopup(page, annot);
    return annot;
}

host::PDAnnot FilterDocumentTest::addUnknownMarkup(int page) {
    const host::CosDoc cos = host::pdDocCosDoc(document_);
    const host::CosObj dict = newAnnotDict("Square");
    const host::CosObj info = host::cosNewDict(cos, false);
    // Has the form of a made id, but its last group is larger than any int the counter can print,
    // so addStoreMarkup never creates it.
    host::cosDictPut(info, "TWX", host::cosNewString(cos, false, "0F17E500-0000-4000-8000-999999999999"));
    host::cosDictPut(dict, "PXRW:Info", info);
    return addAnnot(page, dict);
}

host::PDAnnot FilterDocumentTest::addPlain(int page, bool hidden) {
    const host::CosObj dict = newAnnotDict("Square");
    // In PDF the value 2 in "F" is the Hidden flag. A visible annotation gets no "F" entry at all,
    // which flagsOf reads as 0.
    if (hidden)
        host::cosDictPut(dict, "F", host::cosNewInteger(host::cosDocOf(dict), false, 2));
    return addAnnot(page, dict);
}

host::PDAnnot FilterDocumentTest::addLink(int page) {
    return addAnnot(page, newAnnotDict("Link"));
}

// Carries "PXRW:RovUder" but no "PXRW:Info", so markupIdOf gives an empty text for it.
host::PDAnnot FilterDocumentTest::addRovUderOnly(int page) {
    const host::CosObj dict = newAnnotDict("Square");
    host::cosDictPut(dict, "PXRW:RovUder", host::cosNewString(host::cosDocOf(dict), false, "stamp"));
    return addAnnot(page, dict);
}

std::string FilterDocumentTest::markupIdOf(host::CosObj annot) {
    const host::CosObj info = host::cosDictGet(annot, "PXRW:Info");
    // Both levels are checked by type before reading, so a missing or malformed entry gives an
    // empty text.
    if (host::cosType(info) != host::CosType::Dict)
        return std::string();
    const host::CosObj id = host::cosDictGet(info, "TWX");
    return host::cosType(id) == host::CosType::String ? host::cosStringValue(id) : std::string();
}

host::CosObj FilterDocumentTest::popupOf(host::PDAnnot annot) {
    return host::cosDictGet(host::pdAnnotCosObj(annot), "Popup");
}

std::int64_t FilterDocumentTest::flagsOf(host::CosObj annot) {
    const host::CosObj flags = host::cosDictGet(annot, "F");
    // A missing "F" counts as 0, the default that PDF gives it.
    return host::cosType(flags) == host::CosType::Integer ? host::cosIntegerValue(flags) : 0;
}

} // namespace markuptools_test
