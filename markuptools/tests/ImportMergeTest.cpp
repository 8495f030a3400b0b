// The merge of imported markups into the GDAL-made UTM map (page (x, y) is
// UTM 33 N (500000 + 10 x, 5000000 + 10 y)): the conflict rule answered by
// a script, the import collection, the limit question, the filter's user
// list, forms held under superseded ids, and the forms handed to a stand-in
// collaboration manager or to the local forms library.
#include "markuptools/exchange/ImportMerge.h"

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/Command.h"
#include "toolkit/RegistrySettings.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "webkit/FormLockClient.h"
#include "webkit/QmzClient.h"
#include "webkit/tests/FakeCollaborationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace twx = vantorel::twx;
namespace mt = vantorel::markuptools;
namespace vt = vantorel::testing;
using platform::BoxAnswer;
using vantorel::toolkit::String;

// Revision times; the document's markups are revised at kThen.
const char* const kBefore = "2020-01-01T00:00:00Z";
const char* const kThen = "2021-06-01T12:00:00Z";
const char* const kAfter = "2022-03-01T08:30:00Z";

// The number fills the last group padded to twelve digits, so idOf(7) ends in 000000000007. The
// text is 36 characters long and fits the buffer with its terminator.
std::string idOf(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "1A2B3C4D-0000-4000-8000-%012d", n);
    return id;
}

// Each SetUp opens a fresh copy of the map; incoming() fills the imported store, held() fills the
// document's store, and merge() runs the first into the second. geoDoc_ and store_ are borrowed
// from the document cache, so a test that saves the document must fetch both again before it goes
// on.
class ImportMergeTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        // The counter is raised here, before the map copy is named, so the registry folder and the
        // copy of one round carry the same number. It is static because every test gets a new
        // fixture object.
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++rounds_)));
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance();
        const std::string copy = folder().pathOf("merge-" + std::to_string(rounds_) + ".pdf");
        std::filesystem::copy_file(mapPath(), copy, std::filesystem::copy_options::overwrite_existing);
        view_ = openMap(copy);
        ASSERT_TRUE(view_);
        geoDoc_ = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
        ASSERT_NE(geoDoc_, nullptr);
        // The property table hands the store back without its type, so this cast relies on the key
        // holding a TwxStore. The fixture does not own it.
        store_ = static_cast<twx::TwxStore*>(geoDoc_->properties().find(String(plotwise::notification::kStoreKey)));
        ASSERT_NE(store_, nullptr);
        page_ = host::pdDocAcquirePage(host::avDocGetPDDoc(view_), 0);
        // Merges and exports here all go to mapframe 0, so the map must have just this one for the
        // expected positions to be clear.
        ASSERT_EQ(geoDoc_->page(0)->mapframeCount(), 1u);
        imported_ = std::make_unique<twx::TwxStore>();
        wkt_ = geoDoc_->page(0)->mapframe(0).coordSys().toWkt();
        imported_->setCoordSys(wkt_);
        // The table test runs SetUp again on the same object; without this, the boxes of the row
        // before would still show up in captions().
        answers_.clear();
        previous_ = platform::setAnswerer(&answers_);
    }
    // GoogleTest runs TearDown even when SetUp stopped at an ASSERT, so page_ may still be empty
    // here. The page is released before the base class does its own cleanup.
    void TearDown() override {
        platform::setAnswerer(previous_);
        if (page_)
            host::pdPageRelease(page_);
        NotificationsTest::TearDown();
    }

    static void revise(twx::Twixie& markup, const char* time, const char* user) {
        markup.addRevision(twx::TwxRevision(twx::TwxUuid(), String(time), String(user)));
    }
    // A markup of the imported store at page point (x, y), revised at time.
    twx::Twixie* incoming(int n, const char* time, const char* user = "bob", double x = 100, double y = 100) {
        twx::Twixie* markup = twx::Twixie::create(imported_.get(), false);
        markup->setIdText(String(idOf(n)));
        markup->setName(String(("incoming " + std::to_string(n)).c_str()));
        markup->setUser(String(user));
        // With earlier revisions dropped, the given time and user are the only ones the conflict
        // rule and the user list can see.
        markup->clearRevisions();
        revise(*markup, time, user);
        // The default page point (100, 100) becomes UTM (501000, 5001000).
        markup->setGeometry(new twx::TwxPoint(500000 + 10 * x, 5000000 + 10 * y));
        markup->setCoordSysText(wkt_);
        imported_->provider().getOrCreateCollection(String("file"))->append(markup);
        return markup;
    }
    // A markup of the document's store, revised at kThen.
    twx::Twixie* held(int n) {
        // No geometry is set and nothing is exported, so a held markup has no annotation on the
        // page unless the test makes one.
        twx::Twixie* markup = twx::Twixie::create(store_, false);
        markup->setIdText(String(idOf(n)));
        markup->setName(String(("held " + std::to_string(n)).c_str()));
        markup->clearRevisions();
        revise(*markup, kThen, "alice");
        // The collection is not the one collected() reads, so a held markup does not show up
        // there, even after it has been overwritten in place.
        store_->provider().getOrCreateCollection(String("held"))->append(markup);
        return markup;
    }
    std::vector<twx::Twixie*> all() const {
        std::vector<twx::Twixie*> list;
        // The caller owns the returned collection but not the markups in it: the pointers in the
        // list stay good after the collection is freed, as long as the imported store keeps them.
        std::unique_ptr<twx::TwixieCollection> markups(imported_->getAllTwixies());
        for (twx::Twixie* markup : *markups)
            list.push_back(markup);
        return list;
    }
    String collectionName() const { return vantorel::libacro::AVDocManager::instance().identifier().text(0); }
    // Without a filter the merge has no user list to extend. The collection name comes from the
    // same helper that collected() uses, so both look at the same place.
    mt::MarkupMergeResult merge(vantorel::orvanta::PinloreFiltering::PinloreFilter* filter = nullptr) {
        mt::MarkupMergeTarget target{*geoDoc_, *store_, geoDoc_->page(0)->mapframe(0), filter, collectionName()};
        return mt::mergeIncomingMarkups(all(), *imported_, target);
    }
    int annotations() const { return host::pdPageAnnotCount(page_); }
    // The names of the markups in the import collection, in order.
    std::vector<std::string> collected() const {
        std::vector<std::string> names;
        for (const twx::TwixieCollection* collection : store_->provider().collections()) {
            if (collection->name != collectionName())
                continue;
            for (const twx::Twixie* markup : *collection)
                names.push_back(markup->getName().toStdString());
        }
        return names;
    }
    // A missing id gives "(none)", so a table row can also expect that a markup was not added.
    std::string heldName(int n) const {
        const twx::Twixie* markup = store_->provider().findTwixie(twx::TwxUuid::fromText(String(idOf(n))));
        return markup ? markup->getName().toStdString() : "(none)";
    }
    // Lists the boxes in the order they were asked; comparing the whole list also catches a
    // question that should not have come up.
    std::vector<std::string> captions() const {
        std::vector<std::string> list;
        for (const platform::MessageBoxRequest& box : answers_.boxes())
            list.push_back(box.caption);
        return list;
    }

    vt::ScopedEnv env_;
    host::AVDoc view_;
    host::PDPage page_;
    vantorel::acrokit::PdflGeoDoc* geoDoc_ = nullptr;
    twx::TwxStore* store_ = nullptr;
    std::unique_ptr<twx::TwxStore> imported_;
    // The map's system (UTM 33 N), in which the incoming markups lie.
    String wkt_;
    platform::RecordingAnswerer answers_;
    platform::DialogAnswerer* previous_ = nullptr;
    static inline int rounds_ = 0;
};

// One row: the document's markups (ids, revised at kThen), the incoming
// ones (id, time), the scripted answer, and what must follow.
struct MergeCase {
    const char* name;
    std::vector<int> held;
    std::vector<std::pair<int, const char*>> incoming;
    std::vector<BoxAnswer> answers;
    std::vector<std::string> questions;
    // Names only the markups added to the import collection, whether new or copied; one that
    // replaces a held markup is looked for in heldNames instead.
    std::vector<std::string> collected;
    std::vector<std::pair<int, std::string>> heldNames;
    // Counts added and overwritten markups alike, since each puts one new annotation on the page.
    int written;
    bool cancelled;
};

TEST_F(ImportMergeTest, TheConflictRuleDecidesWhatIsAddedOverwrittenOrSkipped) {
    // In "No copies all" both ids conflict, one older and one newer, and a single No adds both as
    // copies while the held ones keep their names. In "Yes skips the older" id 1 is left alone, id
    // 2 is overwritten and id 3 is new, so 2 are written. In "Cancel" the new id 2 stands before
    // the conflict, yet it must not be added either.
    const std::vector<MergeCase> cases = {
        {"new ids", {}, {{1, kThen}, {2, kBefore}}, {}, {}, {"incoming 1", "incoming 2"}, {}, 2, false},
        {"equal time", {1}, {{1, kThen}}, {}, {}, {}, {{1, "incoming 1"}}, 1, false},
        {"equal then newer", {1, 2}, {{1, kThen}, {2, kAfter}}, {BoxAnswer::Yes}, {"Pinlore Conflict"}, {},
         {{1, "incoming 1"}, {2, "incoming 2"}}, 2, false},
        {"No copies all", {1, 2}, {{1, kBefore}, {2, kAfter}}, {BoxAnswer::No}, {"Pinlore Conflict"},
         {"incoming 1", "incoming 2"}, {{1, "held 1"}, {2, "held 2"}}, 2, false},
        {"Yes skips the older", {1, 2}, {{1, kBefore}, {2, kAfter}, {3, kThen}}, {BoxAnswer::Yes},
         {"Pinlore Conflict"}, {"incoming 3"}, {{1, "held 1"}, {2, "incoming 2"}}, 2, false},
        {"Cancel", {1}, {{2, kThen}, {1, kAfter}}, {BoxAnswer::Cancel}, {"Pinlore Conflict"}, {},
         {{1, "held 1"}, {2, "(none)"}}, 0, true},
    };
    for (const MergeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // GoogleTest has already run SetUp once, so each row first takes down what stands and then
        // starts on a fresh map, with no markups from the row before.
        TearDown();
        SetUp();
        for (int n : row.held)
            held(n);
        for (const auto& [n, time] : row.incoming)
            incoming(n, time);
        for (BoxAnswer answer : row.answers)
            answers_.queueBoxAnswer(answer);
        // Taken after the held markups are in place, so the differences below come from the merge
        // alone.
        const int before = annotations();
        const uint32_t markupsBefore = std::unique_ptr<twx::TwixieCollection>(store_->getAllTwixies())->count();

        const mt::MarkupMergeResult result = merge();

        EXPECT_EQ(captions(), row.questions);
        EXPECT_EQ(result.cancelled, row.cancelled);
        EXPECT_EQ(collected(), row.collected);
        for (const auto& [n, name] : row.heldNames)
            EXPECT_EQ(heldName(n), name) << n;
        EXPECT_EQ(annotations() - before, row.written);
        EXPECT_EQ(result.written, row.written);
        // A cancelled merge must leave no markup behind in any collection, which the names checked
        // above would not show.
        if (row.cancelled) {
            EXPECT_EQ(std::unique_ptr<twx::TwixieCollection>(store_->getAllTwixies())->count(), markupsBefore);
        }
    }
}

TEST_F(ImportMergeTest, AnOverwrittenMarkupKeepsItsOldAnnotationBesideTheNewOne) {
    twx::Twixie* shown = held(1);
    // Page point (30, 40), which is UTM (500300, 5000400), away from the incoming markup's default
    // point.
    shown->setGeometry(new twx::TwxPoint(500000 + 10 * 30.0, 5000000 + 10 * 40.0));
    shown->setCoordSysText(wkt_);
    ASSERT_TRUE(vantorel::acrokit::PdflTwxConverter::exportToPage(*geoDoc_, store_, geoDoc_->page(0)->mapframe(0),
                                                                   *shown));
    ASSERT_EQ(annotations(), 1);
    // The underlying object is kept, so that the check after the merge can tell the same
    // annotation from a new one that merely looks like it.
    const host::CosObj old = host::pdAnnotCosObj(host::pdPageAnnot(page_, 0));
    // Equal times overwrite without a question, so no answer is queued.
    incoming(1, kThen);

    EXPECT_EQ(merge().overwritten, 1);

    ASSERT_EQ(annotations(), 2);
    EXPECT_EQ(host::cosCompare(host::pdAnnotCosObj(host::pdPageAnnot(page_, 0)), old), 0);
    EXPECT_EQ(heldName(1), "incoming 1");
}

TEST_F(ImportMergeTest, ACancelledConflictLeavesTheSavedAnnotsAsTheyWere) {
    // Saves the document and returns the first page's annotation list as JSON text, so two states
    // can be compared as strings. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto annotsSaved = [&](const std::string& name) {
        const std::string saved = folder().pathOf(name + std::to_string(rounds_) + ".pdf");
        host::Path path = host::pathFromText(host::defaultFileSys(), saved);
        host::pdDocSave(host::avDocGetPDDoc(view_), path);
        host::defaultFileSys().releasePath(path);
        // The page may hold the list itself or a reference to it, which qpdf writes as a string;
        // the script follows that reference to the array. A page without the entry gives an empty
        // list.
        const std::string script =
            "import json, sys\n"
            "doc = json.load(sys.stdin)\n"
            "objs = doc['qpdf'][1]\n"
            "annots = objs['obj:' + doc['pages'][0]['object']]['value'].get('/Annots', [])\n"
            "if isinstance(annots, str):\n"
            "    annots = objs['obj:' + annots]['value']\n"
            "print(json.dumps(annots))\n";
        const vt::CommandResult read =
            vt::runCommand("qpdf --json " + vt::shellQuoted(saved) + " | " + vt::systemPython() + " -c " + vt::shellQuoted(script));
        EXPECT_TRUE(read.ok()) << read.output << vt::missingTool("qpdf");
        return read.output;
    };
    twx::Twixie* shown = held(1);
    shown->setGeometry(new twx::TwxPoint(500000 + 10 * 30.0, 5000000 + 10 * 40.0));
    shown->setCoordSysText(wkt_);
    ASSERT_TRUE(vantorel::acrokit::PdflTwxConverter::exportToPage(*geoDoc_, store_, geoDoc_->page(0)->mapframe(0),
                                                                   *shown));
    const std::string before = annotsSaved("before-");
    // The save took the document out of the cache; it comes back with its
    // store read from the saved markups.
    geoDoc_ = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
    ASSERT_NE(geoDoc_, nullptr);
    store_ = static_cast<twx::TwxStore*>(geoDoc_->properties().find(String(plotwise::notification::kStoreKey)));
    ASSERT_NE(store_, nullptr);
    ASSERT_EQ(heldName(1), "held 1");
    // The new markup comes first and the conflicting one second, so anything written before the
    // question would show in the saved list.
    incoming(2, kThen);
    incoming(1, kBefore);
    answers_.queueBoxAnswer(BoxAnswer::Cancel);

    EXPECT_TRUE(merge().cancelled);

    EXPECT_EQ(heldName(1), "held 1");
    EXPECT_EQ(heldName(2), "(none)");
    EXPECT_EQ(annotsSaved("after-"), before);
    // Makes sure the list held at least one object reference; otherwise two empty lists would
    // compare equal and prove nothing.
    EXPECT_NE(before.find(" R"), std::string::npos) << before;
}

TEST_F(ImportMergeTest, NoGivesTheCopiesNewIds) {
    held(1);
    incoming(1, kAfter);
    answers_.queueBoxAnswer(BoxAnswer::No);
    merge();
    std::unique_ptr<twx::TwixieCollection> markups(store_->getAllTwixies());
    // The held markup and its copy must both be there before their ids can be compared.
    ASSERT_EQ(markups->count(), 2u);
    EXPECT_NE(markups->itemAt(0)->getId().toText(), markups->itemAt(1)->getId().toText());
}

TEST_F(ImportMergeTest, TwoImportsShareOneCollectionAndTheSavedPagePassesQpdf) {
    incoming(1, kThen, "bob", 50, 60);
    merge();
    // Stands for opening a second file. If markup 1 stayed, it would be merged again at an equal
    // time and leave a third annotation.
    imported_->provider().clear();
    incoming(2, kThen, "bob", 250.5, 120.25);
    merge();
    EXPECT_EQ(collected(), (std::vector<std::string>{"incoming 1", "incoming 2"}));
    EXPECT_EQ(annotations(), 2);

    const std::string saved = folder().pathOf("merged-" + std::to_string(rounds_) + ".pdf");
    host::Path path = host::pathFromText(host::defaultFileSys(), saved);
    host::pdDocSave(host::avDocGetPDDoc(view_), path);
    host::defaultFileSys().releasePath(path);
    // The error stream is joined to the output so that qpdf's complaints appear in the failure
    // message.
    const vt::CommandResult check = vt::runCommand("qpdf --check " + vt::shellQuoted(saved) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output << vt::missingTool("qpdf");
}

TEST_F(ImportMergeTest, TheLimitAsksAboveEightThousandAndOkKeepsTheFirstEightThousand) {
    std::vector<twx::Twixie*> list(8001);
    // The entries are the numbers 1 to 8001 dressed as pointers, which make the order easy to
    // check. They point at nothing, so the limit check may count and cut the list but must not
    // look into a markup.
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = reinterpret_cast<twx::Twixie*>(i + 1);
    std::vector<twx::Twixie*> exact(list.begin(), list.begin() + 8000);

    EXPECT_TRUE(mt::confirmImportLimit(exact, 8000));
    EXPECT_TRUE(answers_.boxes().empty());

    // Cancel must refuse the import and leave the list at its full 8001 entries.
    answers_.queueBoxAnswer(BoxAnswer::Cancel);
    std::vector<twx::Twixie*> refused = list;
    EXPECT_FALSE(mt::confirmImportLimit(refused, 8000));
    EXPECT_EQ(refused.size(), 8001u);

    answers_.queueBoxAnswer(BoxAnswer::Ok);
    EXPECT_TRUE(mt::confirmImportLimit(list, 8000));
    ASSERT_EQ(list.size(), 8000u);
    // The last entry is number 8000, so the cut took number 8001 from the end and not one from the
    // front.
    EXPECT_EQ(list.back(), reinterpret_cast<twx::Twixie*>(8000));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Import Annotations", "Import Annotations"}));
    EXPECT_EQ(answers_.boxes()[0].buttons, platform::BoxButtons::OkCancel);
}

TEST_F(ImportMergeTest, NewAuthorsJoinANonEmptyUserListOnce) {
    auto* controller = vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance().controllerFor(
        host::avDocGetPDDoc(view_));
    ASSERT_NE(controller, nullptr);
    vantorel::orvanta::PinloreFiltering::PinloreFilterSettings settings;
    settings.users = {String("alice")};
    controller->setSettings(settings);
    // This markup has two revisions, by alice and then carol. Alice is already on the list, so
    // only carol is added, which shows that every revision's user counts and not just the first.
    revise(*incoming(1, kThen, "alice"), kAfter, "carol");
    incoming(2, kThen, "bob");
    incoming(3, kThen, "bob");
    // A placemark of a plain KML file has no author: its empty name joins,
    // or the filter would hide the markup as soon as it is placed.
    incoming(4, kThen, "");
    merge(controller);
    EXPECT_EQ(controller->getSettings().users,
              (std::vector<String>{String("alice"), String("carol"), String("bob"), String()}));
    const host::PDPage page = host::pdDocAcquirePage(host::avDocGetPDDoc(view_), 0);
    // Markup 4 was merged last, so its annotation is the last on the page; it is the one with the
    // empty user name.
    EXPECT_TRUE(controller->isVisible(host::pdPageAnnot(page, host::pdPageAnnotCount(page) - 1)));
    host::pdPageRelease(page);

    // An empty list must stay empty: adding dave would turn it into a list that names him alone.
    settings.users.clear();
    controller->setSettings(settings);
    imported_->provider().clear();
    incoming(5, kThen, "dave");
    merge(controller);
    EXPECT_TRUE(controller->getSettings().users.empty());
}

TEST_F(ImportMergeTest, FormsHeldUnderASupersededIdTakeTheDocumentsId) {
    // Both stores hold a form with the same single field, here as "#inspection" and in the
    // document as "#inspection~1", so the imported one can be matched to the document's id.
    twx::TwxSchema form{String("#inspection")};
    form.addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, String("state")));
    imported_->addSchema(form, false);
    twx::Twixie* markup = incoming(1, kThen);
    markup->addSchemaData(String("#inspection"));
    twx::TwxSchema renamed(String("#inspection~1"));
    renamed.addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, String("state")));
    store_->addSchema(renamed, false);

    mt::adoptDocumentFormIds(*imported_, *store_);

    EXPECT_FALSE(imported_->hasSchema(String("#inspection")));
    EXPECT_TRUE(imported_->hasSchema(String("#inspection~1")));
    // The markup's data must move along with the form, or it would refer to an id the imported
    // store no longer has.
    std::unique_ptr<twx::TwxCollection<twx::TwxSchemaData>> data(markup->getSchemaDataFor(String("#inspection~1")));
    EXPECT_EQ(data->count(), 1u);
}

class ImportFormsTest : public ImportMergeTest {
protected:
    void addForm(const char* id) {
        twx::TwxSchema form{String(id)};
        form.addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, String("state")));
        imported_->addSchema(form, false);
        store_->addSchema(form, false);
        // Puts the form to use on a markup of the document, instead of only listing it among the
        // store's forms.
        held(9)->addSchemaData(String(id));
    }
};

TEST_F(ImportFormsTest, ARunningManagerImportsTheFileThenTheLocksAreRenewed) {
    webkit_test::FakeManager manager;
    vantorel::qmzkit::QmzClientOpts opts;
    // Short polls let the client notice the manager quickly. The test waits for two of them before
    // it relies on running().
    opts.pollInterval = std::chrono::milliseconds(5);
    vantorel::qmzkit::QmzClient qmz(webkit_test::qmzConfig(true, manager.server.port()), opts);
    manager.waitForPolls(2);
    ASSERT_TRUE(qmz.running());
    vantorel::toolkit::Subject hub;
    // Declared after the client and the hub it refers to, so it is destroyed before them.
    vantorel::webkit::Client locks(qmz, hub);
    addForm("survey");
    vantorel::toolkit::StringVec forms;
    forms.add(String("survey"));

    // The path has a space and an ampersand, which would break a query if sent raw; the manager
    // must receive it unchanged as one file value.
    mt::fileImportedForms(String("/data/in box/a&b.twz"), forms, *imported_, store_, qmz, locks);

    std::vector<std::string> requests;
    // Polls keep arriving in the background at no fixed moment, so they are left out before the
    // remaining requests are counted and their order is checked.
    for (const std::string& line : manager.requests()) {
        if (line.rfind("/IsRunning", 0) != 0)
            requests.push_back(line);
    }
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "/Import\tfile=/data/in box/a&b.twz\tforms=survey");
    EXPECT_EQ(requests[1].rfind("/UnlockForm", 0), 0u) << requests[1];
    EXPECT_EQ(requests[2].rfind("/LockForm", 0), 0u) << requests[2];
}

TEST_F(ImportFormsTest, WithoutTheManagerTheFormsGoIntoTheLocalLibrary) {
    vantorel::qmzkit::QmzClient qmz(webkit_test::qmzConfig(false, 1));
    vantorel::toolkit::Subject hub;
    vantorel::webkit::Client locks(qmz, hub);
    addForm("survey");
    vantorel::toolkit::StringVec forms;
    forms.add(String("survey"));

    // The test writes no file at this path, so the form that reaches the library has to come from
    // the stores passed in.
    mt::fileImportedForms(String("/nowhere.twz"), forms, *imported_, store_, qmz, locks);

    vantorel::toolkit::StringVec local;
    String error;
    ASSERT_TRUE(twx::addLocalFormsToList(local, error)) << error.toStdString();
    ASSERT_EQ(local.count(), 1u);
    EXPECT_EQ(local[0].toStdString(), "survey");
}

} // namespace
