// The markup filter over a document with markups of alice, BOB, an empty
// author and a markup the store does not hold, beside plain annotations:
// which markups it shows, how it hides them in the PDF without dirtying the
// document, saves, and the factory's controllers.
#include "markuptools/filter/PinloreFilter.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/FileSys.h"
#include "host/Notify.h"
#include "markuptools/tests/support/FilterFixture.h"
#include "platform/UserIdentity.h"
#include "plugin/Events.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

namespace {

namespace pf = vantorel::orvanta::PinloreFiltering;
namespace ev = vantorel::orvanta::Events;
using markuptools_test::FixtureMarkup;
using vantorel::toolkit::String;

std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return std::int64_t(timegm(&fields));
}

std::vector<String> names(std::initializer_list<const char*> list) {
    std::vector<String> out;
    for (const char* name : list)
        out.emplace_back(name);
    return out;
}

std::string upperAscii(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class PinloreFilterTest : public markuptools_test::FilterDocumentTest {
protected:
    void SetUp() override {
        FilterDocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        // Page 0, the page shown: alice's markup without revisions (timed by
        // its creation), BOB's revised by carol with a popup, the empty
        // author's revised by nobody, an unknown markup, a plain annotation
        // hidden by its author.
        alice_ = addMarkup(0, {"alice", "2024-01-10T10:00:00Z", {}});
        bob_ = addMarkup(0, {"BOB", "2024-01-01T00:00:00Z", {{"2024-03-01T00:00:00Z", "carol"}}}, true);
        empty_ = addMarkup(0, {"", "2023-12-01T00:00:00Z", {{"2023-12-15T00:00:00Z", ""}}});
        unknown_ = addUnknownMarkup(0);
        plain_ = addPlain(0, true);
    }

    // Hidden bits of alice, BOB, BOB's popup, the empty author, the unknown
    // markup and the plain annotation: the letters "abpeuz" of the hidden ones.
    std::string hiddenOnes() const {
        std::string out;
        const auto mark = [&](bool isHidden, char letter) {
            if (isHidden)
                out += letter;
        };
        mark(hidden(alice_), 'a');
        mark(hidden(bob_), 'b');
        mark((flagsOf(popupOf(bob_)) & 2) != 0, 'p');
        mark(hidden(empty_), 'e');
        mark(hidden(unknown_), 'u');
        mark(hidden(plain_), 'z');
        return out;
    }

    host::PDAnnot alice_, bob_, empty_, unknown_, plain_;
};

TEST_F(PinloreFilterTest, ANewFilterListsEveryAuthorAndReviserOnceSortedAndShowsEverything) {
    const pf::PinloreFilter fresh(document());
    const pf::PinloreFilterSettings settings = fresh.getSettings();
    EXPECT_EQ(settings.users, names({"", "BOB", "alice", "carol"}));
    EXPECT_FALSE(settings.hideAll);
    EXPECT_EQ(settings.after, 0);
    EXPECT_EQ(settings.before, 0);
    EXPECT_FALSE(settings.includeModified);
    for (host::PDAnnot annot : {alice_, bob_, empty_, unknown_, plain_})
        EXPECT_TRUE(fresh.isVisible(annot));
}

TEST_F(PinloreFilterTest, SettingsHideTheMarkupsTheyExcludeAndLeaveOtherAnnotationsAlone) {
    const std::int64_t aliceTime = utc(2024, 1, 10, 10);
    struct Row {
        const char* what;
        std::vector<String> users;
        std::int64_t after, before;
        bool includeModified, hideAll;
        const char* hidden;  // letters of hiddenOnes()
    };
    const Row rows[] = {
        {"no filter", {}, 0, 0, false, false, "z"},
        {"names in ASCII upper case", names({"ALICE"}), 0, 0, false, false, "bpez"},
        {"bob matches BOB", names({"alice", "bob"}), 0, 0, false, false, "ez"},
        {"the empty author", names({""}), 0, 0, false, false, "abpz"},
        {"after = t hides", {}, aliceTime, 0, false, false, "aez"},
        {"before = t hides", {}, 0, aliceTime, false, false, "abpz"},
        {"no revisions: the creation stamp", {}, aliceTime - 1, aliceTime + 1, false, false, "bpez"},
        {"reviser listed, time passes", names({"carol"}), 0, 0, true, false, "aez"},
        {"reviser listed, time fails", names({"carol"}), 0, aliceTime, true, false, "abpez"},
        {"author listed, time not tested", names({"alice"}), aliceTime + 100, 0, true, false, "bpez"},
        {"reviser not consulted without includeModified", names({"carol"}), 0, 0, false, false, "abpez"},
        {"hideAll", {}, 0, 0, false, true, "abpeuz"},
    };
    for (const Row& row : rows) {
        pf::PinloreFilterSettings settings;
        settings.users = row.users;
        settings.after = row.after;
        settings.before = row.before;
        settings.includeModified = row.includeModified;
        settings.hideAll = row.hideAll;
        controller()->setSettings(settings);
        EXPECT_EQ(hiddenOnes(), row.hidden) << row.what;
        EXPECT_FALSE(needsSave()) << row.what;
    }
}

// The one reading of the settings that the display, export, delete and
// share share: an empty user list admits every author unless hideAll (what
// "Clear selection" leaves) hides every markup, a markup the filter cannot
// judge included; and a command without a filter takes every annotation.
TEST(FilterShowsMarkup, OneReadingOfTheSettings) {
    const pf::FilteredMarkupFacts alice{String("alice"), String(), 1000};
    const pf::FilteredMarkupFacts bobByCarol{String("bob"), String("carol"), 1000};
    struct Row {
        const char* what;
        std::vector<String> users;
        bool hideAll, includeModified;
        std::int64_t after, before;
        const pf::FilteredMarkupFacts* facts;  // null: a markup the filter cannot judge
        bool shown;
    };
    const Row rows[] = {
        {"no filter at all", {}, false, false, 0, 0, &alice, true},
        {"empty users and hideAll: nobody ticked", {}, true, false, 0, 0, &alice, false},
        {"hideAll with the author listed", names({"alice"}), true, false, 0, 0, &alice, false},
        {"unjudged markup without hideAll", names({"nobody"}), false, false, 0, 0, nullptr, true},
        {"unjudged markup under hideAll", {}, true, false, 0, 0, nullptr, false},
        {"author listed in other letters", names({"ALICE"}), false, false, 0, 0, &alice, true},
        {"author not listed", names({"bob"}), false, false, 0, 0, &alice, false},
        {"after is strict", {}, false, false, 1000, 0, &alice, false},
        {"before is strict", {}, false, false, 0, 1000, &alice, false},
        {"inside both bounds", {}, false, false, 999, 1001, &alice, true},
        {"reviser admitted, time passes", names({"carol"}), false, true, 0, 0, &bobByCarol, true},
        {"reviser admitted, time fails", names({"carol"}), false, true, 1000, 0, &bobByCarol, false},
        {"reviser ignored without includeModified", names({"carol"}), false, false, 0, 0, &bobByCarol, false},
        {"author admitted, time not tested", names({"bob"}), false, true, 2000, 0, &bobByCarol, true},
    };
    for (const Row& row : rows) {
        pf::PinloreFilterSettings settings;
        settings.users = row.users;
        settings.hideAll = row.hideAll;
        settings.includeModified = row.includeModified;
        settings.after = row.after;
        settings.before = row.before;
        EXPECT_EQ(pf::filterShowsMarkup(settings, row.facts), row.shown) << row.what;
    }
    EXPECT_TRUE(pf::passesFilter(nullptr, host::PDAnnot()));
}

// What the display hides is exactly what a command's own filter, given the
// same settings, does not pass: "Clear selection" hides every markup from
// both, and an empty list without hideAll shows every one to both.
TEST_F(PinloreFilterTest, TheDisplayAndACommandsFilterReadTheSettingsAlike) {
    pf::PinloreFilterSettings nobody;
    nobody.hideAll = true;
    pf::PinloreFilterSettings everybody;
    pf::PinloreFilterSettings aliceOnly;
    aliceOnly.users = names({"alice"});
    for (const pf::PinloreFilterSettings& settings : {nobody, everybody, aliceOnly}) {
        controller()->setSettings(settings);
        pf::PinloreFilter command(document());
        command.setSettings(settings);
        for (host::PDAnnot annot : {alice_, bob_, empty_, unknown_, plain_})
            EXPECT_EQ(pf::passesFilter(&command, annot), !hidden(annot) || annot == plain_)
                << "hideAll " << settings.hideAll << ", " << settings.users.size() << " users";
    }
}

TEST_F(PinloreFilterTest, ADocumentThatIsNotCachedShowsItsMarkups) {
    pf::PinloreFilterSettings settings;
    settings.users = names({"nobody"});
    controller()->setSettings(settings);
    ASSERT_TRUE(hidden(alice_));
    vantorel::libacro::AVDocManager::instance().uncache(document());
    EXPECT_TRUE(controller()->isVisible(alice_));
}

// Counts notification 41 with the key "F".
void countFlagChanges(const host::Notification& note, void* count) {
    if (host::atomToString(note.key) == "F")
        ++*static_cast<int*>(count);
}

TEST_F(PinloreFilterTest, SetMarkupVisibleChangesOnlyTheHiddenBitOfTheMarkupAndItsPopup) {
    host::cosDictPut(host::pdAnnotCosObj(bob_), "F", host::cosNewInteger(host::pdDocCosDoc(document()), false, 4 | 32));
    int flagChanges = 0;
    const host::ExtensionId owner{reinterpret_cast<void*>(0xf17e)};
    host::notifyRegister(host::notify::AnnotChanged, owner, &countFlagChanges, &flagChanges);
    for (bool dirtyBefore : {false, true}) {
        if (dirtyBefore)
            host::pdDocSetFlags(document(), host::DocNeedsSave);
        else
            host::pdDocClearFlags(document(), host::DocNeedsSave);
        flagChanges = 0;
        controller()->setMarkupVisible(false, true, bob_);
        EXPECT_EQ(flagsOf(host::pdAnnotCosObj(bob_)), 4 | 32 | 2);
        EXPECT_EQ(flagsOf(popupOf(bob_)), 2);
        EXPECT_EQ(flagChanges, 2);
        EXPECT_EQ(needsSave(), dirtyBefore);
        controller()->setMarkupVisible(true, false, bob_);
        EXPECT_EQ(flagsOf(host::pdAnnotCosObj(bob_)), 4 | 32);
        EXPECT_EQ(flagsOf(popupOf(bob_)), 0);
        EXPECT_EQ(flagChanges, 2);
        EXPECT_EQ(needsSave(), dirtyBefore);
    }
    // A plain annotation is never touched.
    controller()->setMarkupVisible(true, true, plain_);
    EXPECT_TRUE(hidden(plain_));
    host::notifyUnregisterOwner(owner);
}

TEST_F(PinloreFilterTest, SavesWriteNoFilterHiddenMarkupsAndTheFilterAppliesAgainAfter) {
    const host::PDAnnot page1 = addMarkup(1, {"BOB", "2024-01-01T00:00:00Z", {}}, true);
    addPlain(1);  // three annotations: the page adds no authors
    pf::PinloreFilterSettings settings;
    settings.users = names({"alice"});
    controller()->setSettings(settings);
    controller()->applyToAllPages();
    ASSERT_EQ(hiddenOnes(), "bpez");
    ASSERT_TRUE(hidden(page1));

    const std::string copy = folder().pathOf("saved.pdf");
    host::IFileSys& fs = host::defaultFileSys();
    host::Path target = host::pathFromText(fs, copy);
    host::pdDocSave(document(), target);
    fs.releasePath(target);

    const vantorel::testing::PdfAnnotations saved = vantorel::testing::pdfAnnotations(copy);
    ASSERT_TRUE(saved.run.ok()) << saved.run.output;
    ASSERT_EQ(saved.annotations.size(), 9u);
    int hiddenInFile = 0;
    for (const auto& annot : saved.annotations) {
        const auto flags = annot.find("F");
        if (flags != annot.end() && (std::stoi(flags->second) & 2) != 0)
            ++hiddenInFile;
    }
    EXPECT_EQ(hiddenInFile, 1);  // the plain annotation its author hid

    // The document was read again from the saved file (the store with it).
    EXPECT_FALSE(hidden(alice_));
    EXPECT_TRUE(hidden(bob_));
    EXPECT_TRUE((flagsOf(popupOf(bob_)) & 2) != 0);
    EXPECT_TRUE(hidden(page1));
    EXPECT_FALSE(needsSave());
}

TEST_F(PinloreFilterTest, IncludeCurrentUserAdmitsTheLoginNameOnceAndAppliesToThePageShown) {
    const std::string login = platform::userName();
    ASSERT_FALSE(login.empty());
    const host::PDAnnot mine = addMarkup(0, {login, "2024-01-01T00:00:00Z", {}});
    pf::PinloreFilterSettings settings;
    settings.users = names({"alice"});
    controller()->setSettings(settings);
    ASSERT_TRUE(hidden(mine));
    controller()->includeCurrentUser();
    controller()->includeCurrentUser();
    EXPECT_EQ(controller()->getSettings().users, std::vector<String>({String("alice"), String(login)}));
    EXPECT_FALSE(hidden(mine));
    EXPECT_FALSE(needsSave());

    // Listed in other letters already, and hideAll kept.
    settings.users = {String(upperAscii(login))};
    settings.hideAll = true;
    controller()->setSettings(settings);
    controller()->includeCurrentUser();
    EXPECT_EQ(controller()->getSettings().users.size(), 1u);
    EXPECT_TRUE(controller()->getSettings().hideAll);
    EXPECT_TRUE(hidden(mine));

    // An empty list admits everybody already: it stays empty, and another
    // author's markup stays shown.
    const host::PDAnnot theirs = addMarkup(0, {"bob", "2024-01-01T00:00:00Z", {}});
    controller()->setSettings(pf::PinloreFilterSettings());
    controller()->includeCurrentUser();
    EXPECT_TRUE(controller()->getSettings().users.empty());
    EXPECT_FALSE(hidden(mine));
    EXPECT_FALSE(hidden(theirs));
}

class TwoAnnotationRuleTest : public markuptools_test::FilterDocumentTest {};

TEST_F(TwoAnnotationRuleTest, OnlyAPageWithExactlyTwoAnnotationsAddsTheDocumentsNewAuthors) {
    // Page 1: two annotations; page 2: one; page 3: three.
    addMarkup(1, {"alice", "2024-01-01T00:00:00Z", {}});
    const host::PDAnnot two = addMarkup(1, {"dave", "2024-01-01T00:00:00Z", {}});
    const host::PDAnnot one = addMarkup(2, {"erin", "2024-01-01T00:00:00Z", {}});
    addMarkup(3, {"alice", "2024-01-01T00:00:00Z", {}});
    addPlain(3);
    const host::PDAnnot three = addMarkup(3, {"frank", "2024-01-01T00:00:00Z", {}});
    struct Row {
        int page;
        host::PDAnnot newcomer;
        bool added;
    };
    for (const Row& row : {Row{2, one, false}, Row{3, three, false}, Row{1, two, true}}) {
        pf::PinloreFilterSettings settings;
        settings.users = names({"ALICE"});
        controller()->PinloreFilter::setSettings(settings);
        const host::PDPage page = host::pdDocAcquirePage(document(), row.page);
        controller()->applyToPage(page, false);
        host::pdPageRelease(page);
        EXPECT_EQ(hidden(row.newcomer), !row.added) << "page " << row.page;
        // The document's authors, the listed one not twice in other letters.
        const std::size_t expected = row.added ? 4u : 1u;
        EXPECT_EQ(controller()->getSettings().users.size(), expected) << "page " << row.page;
    }
}

class FilterFactoryTest : public markuptools_test::FilterDocumentTest {};

TEST_F(FilterFactoryTest, OpenAndCloseMakeAndDestroyControllersAndOtherDocumentsDrawingsAreIgnored) {
    const host::PDAnnot markup = addMarkup(0, {"alice", "2024-01-01T00:00:00Z", {}});
    const host::AVDoc other = openMap();
    const host::PDDoc otherDoc = host::avDocGetPDDoc(other);
    ASSERT_NE(pf::PinloreFilterFactory::instance().controllerFor(otherDoc), nullptr);
    EXPECT_NE(pf::PinloreFilterFactory::instance().controllerFor(otherDoc), controller());

    // Hidden by hand; the filter, which shows everything, shows it again
    // only when its own document's page is drawn.
    controller()->setMarkupVisible(false, false, markup);
    ev::PageViewWillDraw otherDrawing(host::avDocGetPageView(other));
    ev::GUIEventDispatcher::instance().notifyAll(&otherDrawing);
    EXPECT_TRUE(hidden(markup));
    ev::PageViewWillDraw ownDrawing(host::avDocGetPageView(view()));
    ev::GUIEventDispatcher::instance().notifyAll(&ownDrawing);
    EXPECT_FALSE(hidden(markup));

    // The shell announces the close of cached documents only.
    vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(other);
    host::driver::close(other);
    EXPECT_EQ(pf::PinloreFilterFactory::instance().controllerFor(otherDoc), nullptr);
    EXPECT_NE(controller(), nullptr);
}

} // namespace
