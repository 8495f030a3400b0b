// Annotations reported by the host becoming markups of the front document's
// store, and markups following their annotations' changes, with geo's
// shell and its exported table in this process as pinlore reaches them.
#include "pinlore/MarkupNotifications.h"

#include "host/AVTools.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "pinlore/MarkupTool.h"
#include "pinlore/tests/InProcessGeoFixture.h"
#include "plugin/Events.h"
#include "plugin/notification/PluginNotifications.h"
#include "testsupport/PdfAnnotations.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace pl = vantorel::pinlore;
using vantorel::libacro::AVDocManager;
using vantorel::twx::Twixie;
using vantorel::twx::TwxStore;

// Keeps the page number of each annotation event, so the length of the list is the number of
// events and its values tell where they happened. Other event kinds fail the cast and are skipped.
class AnnotEventCounter : public vantorel::toolkit::Observer {
public:
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        if (auto* placed = dynamic_cast<vantorel::libacro::AnnotEventArgs*>(args))
            pages.push_back(host::pdPageNumber(placed->page));
    }
    std::vector<int> pages;
};

class MarkupNotificationsTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the setup would go on with a shell that is not ready.
        if (HasFatalFailure())
            return;
        // Both handlers get the address of the armed flag as their client data, so they work on
        // the same variable the tests set.
        host::notifyRegister(host::notify::AnnotAdded, kPinlore, &pl::onAnnotCreated, &pl::markupToolArmed);
        host::notifyRegister(host::notify::AnnotChanged, kPinlore, &pl::onAnnotChanged, &pl::markupToolArmed);
        // The flag is global to the process and an earlier test may have left it set. It is
        // cleared before the map opens, so no annotation met while opening turns into a markup.
        pl::markupToolArmed = 0;
        view_ = openMap();
        // Attached after the map is open, so events from opening are not counted.
        AVDocManager::instance().attach(&counter_);
        // The cast is unchecked and relies on kStoreKey holding a TwxStore. The pointer is
        // borrowed: the store belongs to geo's document and goes away with it.
        store_ = static_cast<TwxStore*>(AVDocManager::instance().geoDocForAVDoc(view_)->properties().find(
            plotwise::notification::kStoreKey));
        ASSERT_NE(store_, nullptr);
    }
    void TearDown() override {
        // The counter is a member of the fixture, so it must leave the manager's observers before
        // it is destroyed. The base class comes last, since both steps above still need the
        // running shell.
        AVDocManager::instance().detach(&counter_);
        // Removes both registrations in one call, which works because they were made under the
        // same owner id.
        host::notifyUnregisterOwner(kPinlore);
        InProcessGeoTest::TearDown();
    }

    // A Text annotation at page point (x, y) on page 0, added through the
    // host (so notification 39 reaches the handlers); "P" names the page.
    host::PDAnnot addNote(double x, double y) {
        const host::PDDoc doc = host::avDocGetPDDoc(view_);
        const host::CosDoc cos = host::pdDocCosDoc(doc);
        const host::PDPage page = host::pdDocAcquirePage(doc, 0);
        const host::CosObj annot = host::cosNewDict(cos, true);
        host::cosDictPut(annot, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
        host::cosDictPut(annot, "Subtype", host::cosNewName(cos, false, host::atomFromString("Text")));
        host::cosDictPut(annot, "P", host::pdPageCosObj(page));
        putRect(annot, x, y);
        const host::PDAnnot made = host::pdAnnotFromCosObj(annot);
        // This call raises the notification and the handler reads the dictionary during it, so the
        // keys have to be complete before this line.
        host::pdPageAddAnnot(page, host::AnnotsEnd, made);
        host::pdPageRelease(page);
        return made;
    }
    // The rectangle is 20 by 20 with (x, y) as its first corner: 100, 200 gives 100 200 120 220.
    // Putting it again replaces the old one.
    static void putRect(host::CosObj annot, double x, double y) {
        const host::CosDoc cos = host::cosDocOf(annot);
        const host::CosObj rect = host::cosNewArray(cos, false);
        for (double v : {x, y, x + 20, y + 20})
            host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
        host::cosDictPut(annot, "Rect", rect);
    }
    // Writes straight into the dictionary. The markup does not follow until the test reports the
    // change with pdAnnotNotifyDidChange and a key.
    static void putText(host::PDAnnot annot, const char* key, const std::string& text) {
        const host::CosObj dict = host::pdAnnotCosObj(annot);
        host::cosDictPut(dict, key, host::cosNewString(host::cosDocOf(dict), false, text));
    }
    // The markup id stored in the annotation, or an empty string when the dictionary or its id is
    // absent or of another type, so callers can test for a link without looking at types.
    static std::string linkOf(host::PDAnnot annot) {
        const host::CosObj info = host::cosDictGet(host::pdAnnotCosObj(annot), "PXRW:Info");
        if (host::cosType(info) != host::CosType::Dict)
            return std::string();
        const host::CosObj id = host::cosDictGet(info, "TWX");
        return host::cosType(id) == host::CosType::String ? host::cosStringValue(id) : std::string();
    }
    // Goes from annotation to markup by way of the stored id, so it also proves that the id names
    // something in the store. Null when the store has no such markup.
    Twixie* markupOf(host::PDAnnot annot) const {
        return store_->provider().findTwixie(vantorel::twx::TwxUuid::fromText(linkOf(annot)));
    }
    vantorel::twx::TwixieCollection* session() const {
        return pl::sessionCollection(*store_, AVDocManager::instance());
    }
    // A note placed with a markup tool armed: linked, in the session.
    host::PDAnnot placeMarkupNote() {
        pl::markupToolArmed = 1;
        const host::PDAnnot note = addNote(100, 200);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(linkOf(note).empty());
        // Forgets the event of the placing itself, so tests count just what follows.
        counter_.pages.clear();
        return note;
    }

    // Serves as an identity alone and is never dereferenced here; registering and unregistering
    // must use the same value.
    static inline const host::ExtensionId kPinlore{reinterpret_cast<void*>(0x91e0)};
    host::AVDoc view_;
    TwxStore* store_ = nullptr;
    AnnotEventCounter counter_;
};

TEST_F(MarkupNotificationsTest, OnlyTheFirstAnnotationAfterArmingBecomesAMarkupAndTheLinkIsSaved) {
    pl::markupToolArmed = 1;
    const host::PDAnnot first = addNote(100, 200);
    const host::PDAnnot second = addNote(300, 200);
    // The first annotation used up the arming, which is why the second one stays without a link.
    EXPECT_EQ(pl::markupToolArmed, 0);
    ASSERT_EQ(session()->count(), 1u);
    const Twixie* markup = session()->itemAt(0);
    EXPECT_EQ(linkOf(first), markup->getId().toText().toStdString());
    EXPECT_EQ(markupOf(first), markup);
    EXPECT_TRUE(linkOf(second).empty()) << "not armed";
    EXPECT_NE(markup->geometry(), nullptr);
    // Copied as text now, because the markup goes away with the store in the save below and the
    // pointer must not be used after it.
    const std::string id = markup->getId().toText().toStdString();

    // The save takes the document out of geo's cache, with its store.
    const std::string copy = folder().pathOf("noted.pdf");
    host::driver::saveAs(view_, copy);
    const vantorel::testing::PdfAnnotations saved = vantorel::testing::pdfAnnotations(copy);
    ASSERT_TRUE(saved.run.ok()) << saved.run.output;
    ASSERT_EQ(saved.annotations.size(), 2u);
    // Notes are appended at the end of the page, so the saved order is the order of placing: first
    // linked, second not.
    EXPECT_EQ(saved.annotations[0].at("PXRW:Info/TWX"), id);
    EXPECT_EQ(saved.annotations[1].count("PXRW:Info/TWX"), 0u);
}

TEST_F(MarkupNotificationsTest, TheHostsNoteToolPlacesAMarkupOnlyAfterAMarkupToolActivation) {
    const auto notesOnPage = [this] {
        const host::PDPage page = host::pdDocAcquirePage(host::avDocGetPDDoc(view_), 0);
        std::vector<host::PDAnnot> notes;
        for (int i = 0; i < host::pdPageAnnotCount(page); ++i)
            notes.push_back(host::pdPageAnnot(page, i));
        host::pdPageRelease(page);
        return notes;
    };
    ASSERT_TRUE(pl::activateMarkupTool(view_, "Text"));
    host::driver::click(view_, 100, 100);
    // The same tool type, but set through the host and not through activateMarkupTool, so the flag
    // is not armed and the next note stays a plain one.
    host::avAppSetActiveTool(host::avAppGetToolByType(host::atomFromString("Text")), false);
    host::driver::click(view_, 200, 100);
    const std::vector<host::PDAnnot> notes = notesOnPage();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(host::atomToString(host::pdAnnotSubtype(notes[0])), "Text");
    ASSERT_EQ(session()->count(), 1u);
    EXPECT_EQ(markupOf(notes[0]), session()->itemAt(0));
    EXPECT_TRUE(linkOf(notes[1]).empty()) << "placed with the host's own tool";
}

TEST_F(MarkupNotificationsTest, TheSessionCollectionIsNamedByTheDocumentManager) {
    const std::string name = AVDocManager::instance().identifier().text(0).toStdString();
    EXPECT_EQ(session()->name.toStdString(), name);
    // Asking by name must return the very same collection; a different pointer would mean that a
    // second one had been made.
    EXPECT_EQ(store_->provider().getOrCreateCollection(name.c_str()), session());
}

TEST_F(MarkupNotificationsTest, ChangesFollowTheirKeyGroups) {
    struct Case {
        const char* what;
        const char* key;
        std::function<void(host::PDAnnot)> change;
        int events;
        std::function<void(const Twixie&)> check;
    };
    const auto noCheck = [](const Twixie&) {};
    // The reported key decides what is read. Contents raises an event only when the text differs,
    // while Rect raises one even here, where the rectangle equals the one the note was placed
    // with. An empty user is ignored. The last two cases alter Contents but report F or AP, so the
    // new text must not reach the markup.
    const Case cases[] = {
        {"new contents", "Contents", [](host::PDAnnot a) { putText(a, "Contents", "moved east"); }, 1,
         [](const Twixie& m) { EXPECT_EQ(m.getDescription().toStdString(), "moved east"); }},
        {"same contents", "Contents", [](host::PDAnnot) {}, 0, noCheck},
        {"moved", "Rect", [](host::PDAnnot a) { putRect(host::pdAnnotCosObj(a), 100, 200); }, 1, noCheck},
        {"tags", "Category", [](host::PDAnnot a) { putText(a, "Category", "a, b"); }, 0,
         [](const Twixie& m) {
             // The split is at the comma alone and nothing is trimmed, so "a, b" gives "a" and "
             // b" with its blank.
             ASSERT_EQ(m.tags().count(), 2u);
             EXPECT_EQ(m.tags().itemAt(0)->toStdString(), "a");
             EXPECT_EQ(m.tags().itemAt(1)->toStdString(), " b");
         }},
        {"empty user", "T", [](host::PDAnnot a) { putText(a, "T", ""); }, 0,
         [](const Twixie& m) { EXPECT_FALSE(m.getUser().isEmpty()); }},
        {"new user", "T", [](host::PDAnnot a) { putText(a, "T", "surveyor"); }, 1,
         [](const Twixie& m) { EXPECT_EQ(m.getUser().toStdString(), "surveyor"); }},
        {"new subject", "Subj", [](host::PDAnnot a) { putText(a, "Subj", "well"); }, 1,
         [](const Twixie& m) { EXPECT_EQ(m.getSnippet().toStdString(), "well"); }},
        {"name", "NM", [](host::PDAnnot a) { putText(a, "NM", "x"); }, 0, noCheck},
        {"flags", "F", [](host::PDAnnot a) { putText(a, "Contents", "unseen"); }, 0,
         [](const Twixie& m) { EXPECT_NE(m.getDescription().toStdString(), "unseen"); }},
        {"appearance", "AP", [](host::PDAnnot a) { putText(a, "Contents", "unseen"); }, 0,
         [](const Twixie& m) { EXPECT_NE(m.getDescription().toStdString(), "unseen"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh note for each case keeps the changes of one case out of the next, though earlier
        // notes remain on the page.
        const host::PDAnnot note = placeMarkupNote();
        c.change(note);
        host::pdAnnotNotifyDidChange(note, host::atomFromString(c.key));
        // The parentheses build c.events copies of page 0: an empty list for 0, one zero for 1.
        // Braces would make a list of two numbers.
        EXPECT_EQ(counter_.pages, std::vector<int>(c.events, 0));
        const Twixie* markup = markupOf(note);
        ASSERT_NE(markup, nullptr);
        c.check(*markup);
    }
}

TEST_F(MarkupNotificationsTest, ExDataRemovesTheMarkupAndItsLinkAtAnyChange) {
    const host::PDAnnot note = placeMarkupNote();
    // Read before the change, since the link is gone afterwards and the lookup below still needs
    // the id.
    const std::string id = linkOf(note);
    const host::CosObj dict = host::pdAnnotCosObj(note);
    host::cosDictPut(dict, "ExData", host::cosNewDict(host::cosDocOf(dict), false));
    // The key NM changes nothing by itself, as the "name" case above shows, so the removal comes
    // from ExData being present and not from the key.
    host::pdAnnotNotifyDidChange(note, host::atomFromString("NM"));
    EXPECT_EQ(store_->provider().findTwixie(vantorel::twx::TwxUuid::fromText(id)), nullptr);
    EXPECT_FALSE(host::cosDictKnown(dict, "PXRW:Info"));
    // The markup is removed without an annotation event, so observers of the document manager are
    // not told this way.
    EXPECT_TRUE(counter_.pages.empty());
}

TEST_F(MarkupNotificationsTest, AnAnnotationWithExDataNeverBecomesAMarkup) {
    const host::PDAnnot note = addNote(100, 200);
    const host::CosObj dict = host::pdAnnotCosObj(note);
    host::cosDictPut(dict, "ExData", host::cosNewDict(host::cosDocOf(dict), false));
    // Called directly, not through the notification, so the refusal is shown to lie in
    // fillNewMarkup itself and not in the flag being unarmed. It must also leave nothing half
    // made: no markup in the session and no link in the annotation.
    EXPECT_FALSE(pl::fillNewMarkup(note));
    EXPECT_EQ(session()->count(), 0u);
    EXPECT_FALSE(host::cosDictKnown(dict, "PXRW:Info"));
}

} // namespace
