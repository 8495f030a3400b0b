// The forms library over library files written by the markup store's TWX
// writer (checked by xmllint) and a registry of the test's own: listing,
// copying and merging forms, FormsList, and the conflict question asked
// through the dialog seam.
#include "markuptools/editor/FormsLibrary.h"

#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/Settings.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
namespace pn = plotwise::notification;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;
using vantorel::twx::Twixie;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaField;
using vantorel::twx::TwxStore;

// A form of that id (named after it) with text fields of those names.
TwxSchema form(const std::string& id, const std::vector<std::string>& fields) {
    // The id is given to the schema with a leading "#", but the store lists and finds the form
    // without it: form("F", ...) is later fetched as "F".
    TwxSchema schema(String(("#" + id).c_str()));
    schema.name = String(id.c_str());
    for (const std::string& field : fields)
        schema.addField(new TwxSchemaField(TwxSchemaField::kString, String(field.c_str())));
    return schema;
}

std::vector<std::string> texts(const StringVec& list) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < list.count(); ++i)
        result.push_back(list[i].toStdString());
    return result;
}

StringVec listOf(const std::vector<std::string>& ids) {
    StringVec list;
    for (const std::string& id : ids)
        list.add(String(id.c_str()));
    return list;
}

// A store has built-in types from the start, so a new one serves as the list of ids to leave out.
// Sorting makes the result independent of the order in which the store visits its schemas.
std::vector<std::string> formIds(const TwxStore& store) {
    std::vector<std::string> ids;
    TwxStore fresh;
    store.schemas().forEach([&](const String& key, const TwxSchema*) {
        if (!fresh.hasSchema(key))
            ids.push_back(key.toStdString());
    });
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Writes the store as TWX with the store's own writer; the file must be
// well-formed XML.
void writeTwx(TwxStore& store, const std::string& path) {
    // The library's folder may not exist yet in a new data folder, so it is made before the store
    // is written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    vantorel::twx::TwxExporter::Opts options =
        vantorel::twx::TwxExporter::Opts::forTarget("twx", String(path.c_str()), vantorel::toolkit::Path(path.c_str()));
    store.exportWith(options);
    // The path is quoted for the shell, and standard error is joined to the output so that a
    // failure shows what xmllint said.
    const vt::CommandResult checked = vt::runCommand("xmllint --noout " + vt::shellQuoted(path) + " 2>&1");
    ASSERT_TRUE(checked.ok()) << checked.output << vt::missingTool("xmllint");
}

void writeStoreFile(const std::string& path, const std::vector<TwxSchema>& forms) {
    TwxStore store;
    for (const TwxSchema& schema : forms)
        store.addSchema(schema, false);
    writeTwx(store, path);
}

// A missing value gives "(absent)", which sets it apart from a value that is present but empty.
std::string registeredForms() {
    String text;
    if (!vantorel::toolkit::readRegistryString(vantorel::plugin::kFormsListKey, "FormsList", text))
        return "(absent)";
    return text.toStdString();
}

void setRegisteredForms(const std::string& text) {
    ASSERT_TRUE(vantorel::toolkit::writeRegistryString(String(text.c_str()), vantorel::plugin::kFormsListKey,
                                                       "FormsList"));
}

// A registry and an application-data folder of the test's own, the
// question answered by a script, the store's converters registered.
class FormsLibraryTest : public ::testing::Test {
protected:
    // Both folders are redirected before a test touches the library or FormsList, so what it reads
    // and writes stays in the temporary folder. The resolver is the real question, and the
    // recording answerer replies to it.
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
        vantorel::twx::ensureDefaultConverters();
        vantorel::plugin::ShellServices::instance().clear();
        vantorel::twx::setFormNameConflictResolver(&vantorel::twx::askFormNameConflict);
    }
    // The resolver and the two converter registries outlive the fixture object, so they are reset
    // here and do not carry over into the next test.
    void TearDown() override {
        vantorel::twx::setFormNameConflictResolver(nullptr);
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
    }

    std::string libraryPath() const { return pn::collaborationStorePath().toStdString(); }
    void writeLibrary(const std::vector<TwxSchema>& forms) { writeStoreFile(libraryPath(), forms); }
    // Reloads the file on each call, so a test sees what is on disk after an import. The same
    // member is refilled each time, so form pointers from an earlier call should not be kept
    // across a new one.
    TwxStore& library() {
        library_.clear();
        String error;
        EXPECT_TRUE(vantorel::twx::loadStoreFile(String(libraryPath().c_str()), library_, error)) << error.c_str();
        return library_;
    }

    // Members are destroyed in reverse order: the scope goes before its answerer, and the
    // environment is restored before the temporary folder goes away.
    vt::TempFolder folder_{"forms-library"};
    vt::ScopedEnv env_;
    platform::RecordingAnswerer answerer_;
    platform::ScopedAnswerer scoped_{answerer_};
    TwxStore library_;
};

TEST_F(FormsLibraryTest, StoreFormNamesAreTheFileFormsSorted) {
    // This file is written from a store with no forms added, so its expected list is empty:
    // built-in types are not forms.
    const std::string builtIn = folder_.pathOf("built-in.twx");
    writeStoreFile(builtIn, {});
    const std::string three = folder_.pathOf("three.twx");
    writeStoreFile(three, {form("C", {"c"}), form("A", {"a"}), form("B", {"b"})});
    // Names are appended to what the list already holds and then everything is sorted together:
    // "Z", "0" plus C, A, B gives 0, A, B, C, Z. On failure the list must stay as it was.
    const struct {
        const char* name;
        std::string path;
        std::vector<std::string> before;
        bool ok;
        std::vector<std::string> after;
    } cases[] = {
        {"only built-in types", builtIn, {}, true, {}},
        {"appended, then the whole list sorted", three, {"Z", "0"}, true, {"0", "A", "B", "C", "Z"}},
        {"missing file: list unchanged", folder_.pathOf("missing.twx"), {"Z"}, false, {"Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StringVec list = listOf(c.before);
        String error;
        EXPECT_EQ(c.ok, vantorel::twx::collectStoreFormNames(String(c.path.c_str()), error, list));
        EXPECT_EQ(c.after, texts(list));
        if (!c.ok) {
            EXPECT_EQ("File '" + c.path + "' does not exist.", error.toStdString());
        }
    }
}

TEST_F(FormsLibraryTest, LocalFormsAreTheRegisteredLibraryForms) {
    writeLibrary({form("B", {"b"}), form("C", {"c"}), form("D", {"d"})});
    // The result is what both sides have in common: A is registered but not in the library, C and
    // D are in the library but not registered, which leaves B.
    setRegisteredForms("A,B");
    StringVec list;
    String error;
    ASSERT_TRUE(vantorel::twx::addLocalFormsToList(list, error)) << error.c_str();
    EXPECT_EQ(std::vector<std::string>{"B"}, texts(list));
}

TEST_F(FormsLibraryTest, CopyingFromTheLibraryNeedsEveryListedForm) {
    writeLibrary({form("A", {"a"}), form("B", {"b"})});
    TwxStore target;
    EXPECT_TRUE(vantorel::twx::copyFormsFromLocalStore(listOf({"B"}), target));
    EXPECT_EQ(std::vector<std::string>{"B"}, formIds(target));
    // The missing X makes the result false, but A is still copied, so a caller can't take false to
    // mean that the target is unchanged. An empty list of ids also gives false.
    EXPECT_FALSE(vantorel::twx::copyFormsFromLocalStore(listOf({"A", "X"}), target));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), formIds(target));
    EXPECT_FALSE(vantorel::twx::copyFormsFromLocalStore(StringVec(), target));
    EXPECT_TRUE(answerer_.boxes().empty());
}

TEST_F(FormsLibraryTest, AcceptedConflictRenamesTheOlderFormPastTakenIds) {
    // The library's F differs from the incoming one, and F~1 is already taken. After Ok the
    // incoming form gets the plain id F, the old F moves to the next free id, F~2, and F~1 stays
    // as it is.
    writeLibrary({form("F", {"old"}), form("F~1", {"older"})});
    TwxStore imported;
    imported.addSchema(form("F", {"new"}), false);
    // The answer has to be queued before the import, which asks its question while it runs.
    answerer_.queueBoxAnswer(platform::BoxAnswer::Ok);
    String error;
    ASSERT_TRUE(vantorel::twx::importFormsIntoLocalStore(listOf({"F"}), imported, error)) << error.c_str();

    ASSERT_EQ(1u, answerer_.boxes().size());
    const platform::MessageBoxRequest& box = answerer_.boxes()[0];
    EXPECT_EQ("Form Name Conflict", box.caption);
    // A position of zero means that the text begins with these words; the rest of the message is
    // not checked.
    EXPECT_EQ(0u, box.text.find("Your import contains a form named 'F' that is different")) << box.text;
    EXPECT_EQ(platform::BoxButtons::OkCancel, box.buttons);
    EXPECT_EQ(platform::BoxIcon::None, box.icon);
    EXPECT_EQ(nullptr, box.parent);

    // Loaded once and kept by reference, so the checks below all look at the same reading of the
    // file.
    TwxStore& merged = library();
    EXPECT_EQ((std::vector<std::string>{"F", "F~1", "F~2"}), formIds(merged));
    EXPECT_TRUE(merged.getSchema("F")->hasField("new"));
    EXPECT_TRUE(merged.getSchema("F~2")->hasField("old"));
    EXPECT_TRUE(merged.getSchema("F~1")->hasField("older"));
    // The incoming id is registered; the id invented for the older form is not.
    EXPECT_EQ("F", registeredForms());
}

TEST_F(FormsLibraryTest, CancelledConflictKeepsTheLocalForm) {
    writeLibrary({form("F", {"old"})});
    TwxStore imported;
    imported.addSchema(form("F", {"new"}), false);
    answerer_.queueBoxAnswer(platform::BoxAnswer::Cancel);
    String error;
    // Cancel is a choice between two forms and not a failure, so the import still reports success.
    ASSERT_TRUE(vantorel::twx::importFormsIntoLocalStore(listOf({"F"}), imported, error)) << error.c_str();
    EXPECT_EQ(1u, answerer_.boxes().size());
    EXPECT_EQ(std::vector<std::string>{"F"}, formIds(library()));
    EXPECT_TRUE(library().getSchema("F")->hasField("old"));
}

// The library holds a different F, but its F~1 has the same field as the incoming F. The import
// should recognise that form and switch the incoming store to the id F~1 instead of asking or
// adding a copy. The differing name shows that names play no part in the comparison.
TEST_F(FormsLibraryTest, FormHeldUnderASupersededIdIsNotImportedAgain) {
    TwxSchema superseded = form("F~1", {"same"});
    superseded.name = "another name";
    writeLibrary({form("F", {"other"}), superseded});
    setRegisteredForms("X");
    const std::string before = vt::readFile(libraryPath());
    // A default-constructed file time is the clock's epoch, which a new write would not produce.
    // Comparing it afterwards shows a rewrite even if the bytes came out the same.
    const auto stamp = std::filesystem::file_time_type();
    std::filesystem::last_write_time(libraryPath(), stamp);

    TwxStore imported;
    imported.addSchema(form("F", {"same"}), false);
    Twixie markup(&imported, true);
    ASSERT_TRUE(markup.setValue("F", "same", "value"));
    // The collection stores a copy, so the later check must look at the returned object; the local
    // markup is not the one in the store.
    const Twixie* added = imported.provider().getOrCreateCollection("markups")->addCopy(markup, nullptr);
    String error;
    // False here goes with an import that had nothing to add to the library, not with an
    // unreadable file.
    EXPECT_FALSE(vantorel::twx::importFormsIntoLocalStore(listOf({"F"}), imported, error));

    EXPECT_EQ(std::vector<std::string>{"F~1"}, formIds(imported));
    // The ids recorded in the stored markup must follow the renamed form. If F were left behind,
    // the markup would refer to a form its store no longer has.
    std::vector<std::string> used;
    for (const auto* record : added->schemaData())
        used.push_back(record->schemaId.toStdString());
    EXPECT_NE(std::find(used.begin(), used.end(), "F~1"), used.end());
    EXPECT_EQ(std::find(used.begin(), used.end(), "F"), used.end());
    EXPECT_TRUE(answerer_.boxes().empty());
    // The content, the timestamp and FormsList are checked in turn, since a needless write could
    // show in one and not in the others.
    EXPECT_EQ(before, vt::readFile(libraryPath()));
    EXPECT_EQ(stamp, std::filesystem::last_write_time(libraryPath()));
    EXPECT_EQ("X", registeredForms());
}

TEST_F(FormsLibraryTest, ImportAppendsTheNewIdsToFormsList) {
    setRegisteredForms("A");
    TwxStore imported;
    imported.addSchema(form("A", {"a"}), false);
    imported.addSchema(form("B", {"b"}), false);
    String error;
    // No library yet: the import makes it.
    ASSERT_TRUE(vantorel::twx::importFormsIntoLocalStore(listOf({"B", "A"}), imported, error)) << error.c_str();
    EXPECT_EQ("A,B", registeredForms());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), formIds(library()));
    const vt::CommandResult checked = vt::runCommand("xmllint --noout " + vt::shellQuoted(libraryPath()) + " 2>&1");
    EXPECT_TRUE(checked.ok()) << checked.output << vt::missingTool("xmllint");
}

// The library file exists but is not well-formed. The import must fail with an error text, leave
// the bytes as they are and not register the id, since A never reached the library.
TEST_F(FormsLibraryTest, UnreadableLibraryIsNeverReplaced) {
    const std::string garbage = "<twx><unclosed";
    std::filesystem::create_directories(std::filesystem::path(libraryPath()).parent_path());
    ASSERT_TRUE(vt::writeFile(libraryPath(), garbage));
    TwxStore imported;
    imported.addSchema(form("A", {"a"}), false);
    String error;
    EXPECT_FALSE(vantorel::twx::importFormsIntoLocalStore(listOf({"A"}), imported, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(garbage, vt::readFile(libraryPath()));
    EXPECT_EQ("(absent)", registeredForms());
}

// The question and the document's markups with a map open in the host's
// viewer, the shell's notifications keeping each document's lists.
class FormsQuestionTest : public plugin_test::NotificationsTest {
protected:
    // The base fixture is set up first and torn down last, so the resolver is in place only while
    // the base environment exists.
    void SetUp() override {
        NotificationsTest::SetUp();
        vantorel::twx::setFormNameConflictResolver(&vantorel::twx::askFormNameConflict);
    }
    void TearDown() override {
        vantorel::twx::setFormNameConflictResolver(nullptr);
        NotificationsTest::TearDown();
    }

    // Null if the view has no document or the document has no store under the key. The cast is not
    // checked at run time, so that key must hold a TwxStore. The caller gets a pointer to the
    // document's own store and must not delete it.
    static TwxStore* documentStore(host::AVDoc view) {
        auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
        return document ? static_cast<TwxStore*>(document->properties().find(pn::kStoreKey)) : nullptr;
    }
    // Copies an incoming F into a store holding a different F.
    static void copyConflictingForm() {
        // Both stores are new on each call, so the conflict arises afresh every time. If a second
        // call asks nothing, the earlier answer must have been remembered somewhere other than in
        // these stores.
        TwxStore source;
        source.addSchema(form("F", {"new"}), false);
        TwxStore target;
        target.addSchema(form("F", {"old"}), false);
        EXPECT_TRUE(vantorel::twx::copyNamedForms(listOf({"F"}), source, target));
    }

    platform::RecordingAnswerer answerer_;
    platform::ScopedAnswerer scoped_{answerer_};
};

TEST_F(FormsQuestionTest, OkIsRememberedForTheOpenDocumentOnly) {
    // Ok is remembered, so two copies raise one question; Cancel is not, so they raise two. The
    // second question after Cancel has no queued answer but is still recorded.
    const struct {
        platform::BoxAnswer first;
        size_t questionsForTwoCopies;
    } cases[] = {{platform::BoxAnswer::Ok, 1}, {platform::BoxAnswer::Cancel, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::boxAnswerName(c.first));
        // The answerer is shared by both cases, so its records are cleared to let the count start
        // from zero.
        answerer_.clear();
        answerer_.queueBoxAnswer(c.first);
        host::AVDoc view = openMap();
        copyConflictingForm();
        copyConflictingForm();
        EXPECT_EQ(c.questionsForTwoCopies, answerer_.boxes().size());
        // Reopened, the document asks again.
        host::driver::close(view);
        view = openMap();
        // Earlier questions are still on record, so the test looks for one more than before, not
        // for a fixed total.
        const size_t before = answerer_.boxes().size();
        copyConflictingForm();
        EXPECT_EQ(before + 1, answerer_.boxes().size());
        host::driver::close(view);
    }
}

TEST_F(FormsQuestionTest, DocumentFormNamesAreTheFormsItsMarkupsUse) {
    StringVec list;
    String error;
    // No map is open yet, so there is no document store to read; the exact error text is part of
    // the check.
    EXPECT_FALSE(vantorel::twx::collectDocumentFormNames(error, list));
    EXPECT_EQ("the document store does not exist", error.toStdString());

    const host::AVDoc view = openMap();
    TwxStore* store = documentStore(view);
    ASSERT_NE(store, nullptr);
    store->addSchema(form("G", {"g"}), false);
    store->addSchema(form("F", {"f"}), false);
    auto* markups = store->provider().getOrCreateCollection("markups");
    // Four markups use G, F, G and no form at all. The result is G, F: in order of first use,
    // without repeats, and with nothing for the empty one. Unlike the names read from a store
    // file, these are not sorted.
    for (const char* id : {"G", "F", "G", ""}) {
        Twixie markup(store, true);
        if (*id) {
            // The forms above name their single field after the id in lower case, so G has the
            // field "g".
            ASSERT_TRUE(markup.setValue(id, String(id).toLower(), "value"));
        }
        markups->addCopy(markup, nullptr);
    }
    ASSERT_TRUE(vantorel::twx::collectDocumentFormNames(error, list));
    EXPECT_EQ((std::vector<std::string>{"G", "F"}), texts(list));
}

TEST_F(FormsQuestionTest, TheBeforeSaveMergeAsksTheSameQuestion) {
    // The user's collaboration file holds an F that differs from the
    // document's.
    writeStoreFile(pn::collaborationStorePath().toStdString(), {form("F", {"old"})});
    const host::AVDoc view = openMap();
    TwxStore* store = documentStore(view);
    ASSERT_NE(store, nullptr);
    store->addSchema(form("F", {"new"}), false);
    Twixie markup(store, true);
    ASSERT_TRUE(markup.setValue("F", "new", "value"));
    store->provider().getOrCreateCollection("markups")->addCopy(markup, nullptr);
    answerer_.queueBoxAnswer(platform::BoxAnswer::Ok);
    // Saving is what starts the merge. The copy goes into the fixture's folder, and the answer had
    // to be queued beforehand because the question comes up during this call.
    host::driver::saveAs(view, folder().pathOf("merged.pdf"));
    ASSERT_EQ(1u, answerer_.boxes().size());
    EXPECT_EQ("Form Name Conflict", answerer_.boxes()[0].caption);
}

} // namespace
