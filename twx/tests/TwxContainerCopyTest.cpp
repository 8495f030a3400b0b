/*
 * Copies data containers between stores and saves a store's resources to a folder, checking what
 * arrives on the other side. The copy tests fill a container of a source store, call copyFrom on a
 * container of a separate target store, and then look at both the container and the target, since
 * forms and resources are brought into the store while values and references land in the
 * container. A filter passed to copyFrom settles form conflicts. The last test saves twice through
 * the store's archive to see that repeating it does no harm.
 */
#include "twx/TwxArchive.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::TempFolder;

std::string copyStr(const String& text) {
    return text.toStdString();
}

// A form "survey"; the second version of it has one more field.
void addSurvey(TwxStore& store, bool withDepth) {
    TwxSchema* survey = store.createSchema("survey", "", true);
    survey->addField(new TwxSchemaField(TwxSchemaField::kString, "note"));
    if (withDepth)
        survey->addField(new TwxSchemaField(TwxSchemaField::kDouble, "depth"));
}

std::string valueOf(const TwxDataContainer& container, const char* schema, const char* field) {
    String out;
    // The default is a text that no test stores, so a missing value shows up as (default) instead
    // of an empty string.
    container.getValue(out, schema, field, "(default)");
    return copyStr(out);
}

TEST(TwxContainerCopy, FormConflictsKeepTheStoredFormUnlessTheFilterSaysReplace) {
    TwxStore source;
    addSurvey(source, true);
    TwxDataContainer incoming(&source);
    ASSERT_TRUE(incoming.setValue("survey", "note", "from afar"));

    for (const bool replace : {false, true}) {
        TwxStore target;
        addSurvey(target, false);
        TwxDataContainer copy(&target);
        // The unary plus turns both lambdas into plain function pointers; two different closure
        // types would give the conditional operator no common type.
        copy.copyFrom(incoming, replace ? +[](const TwxSchema&) { return true; }
                                        : +[](const TwxSchema&) { return false; });
        EXPECT_EQ("from afar", valueOf(copy, "survey", "note")) << replace;
        EXPECT_EQ(replace ? 2u : 1u, target.getSchema("survey")->fields().count()) << replace;
        // Replacing puts the two-field form under survey and leaves a second form named survey~1
        // beside it; keeping adds no such form.
        EXPECT_EQ(replace, target.hasSchema("survey~1")) << replace;
    }

    // Without a filter the stored form stays.
    TwxStore target;
    addSurvey(target, false);
    TwxDataContainer copy(&target);
    copy.copyFrom(incoming, nullptr);
    EXPECT_EQ(1u, target.getSchema("survey")->fields().count());
}

TEST(TwxContainerCopy, AttachmentsBringTheirResourcesIntoTheOtherStore) {
    TwxStore source;
    TwxDataContainer incoming(&source);
    TwxAttachment* held = incoming.addAttachmentForResource(new TwxResource(String("hello"), String("note.txt")));
    EXPECT_EQ(held->heldResource(), source.getResource(TwxRef("note.txt")));
    ASSERT_TRUE(source.addResource(new TwxResource(String("by name"), String("named.txt"))));
    incoming.addAttachment(TwxRef("named.txt#TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    incoming.addAttachment(TwxRef("gone.png"));
    incoming.links().append(toolkit::newStringCell("https://example.org/site"));

    TwxStore target;
    TwxDataContainer copy(&target);
    copy.copyFrom(incoming, nullptr);
    // The three references are copied, including gone.png, which neither store holds.
    ASSERT_EQ(3u, copy.attachments().count());
    for (const char* name : {"note.txt", "named.txt"}) {
        ASSERT_TRUE(target.hasResource(TwxRef(name))) << name;
        TwxResource* resource = target.getResource(TwxRef(name));
        // The copy has to be another object with the same size, so the two stores do not share a
        // resource.
        EXPECT_NE(resource, source.getResource(TwxRef(name))) << name;
        EXPECT_EQ(source.getResource(TwxRef(name))->size(), resource->size()) << name;
    }
    EXPECT_EQ(target.getResource(TwxRef("note.txt")), copy.attachments().itemAt(0)->heldResource());
    EXPECT_EQ("named.txt#TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF", copyStr(copy.attachments().itemAt(1)->refText()));
    // A resource nowhere to be had leaves the reference unresolved.
    EXPECT_EQ(nullptr, copy.attachments().itemAt(2)->heldResource());
    EXPECT_EQ("gone.png", copyStr(copy.attachments().itemAt(2)->refText()));
    ASSERT_EQ(1u, copy.links().count());
    EXPECT_EQ("https://example.org/site", copyStr(*copy.links().itemAt(0)));

    // Equal references make one attachment.
    EXPECT_EQ(copy.addAttachment(TwxRef("gone.png")), copy.attachments().itemAt(2));
    // heldResource answers null for an unresolved reference, whereas getResource throws.
    EXPECT_THROW(copy.attachments().itemAt(2)->getResource(), TwxException);
}

TEST(TwxContainerCopy, SavedResourcesAreAttachedOnceAndTheStoresDocumentIsLeftOut) {
    const TempFolder folder("twx-save");
    TwxStore store;
    store.setArchive(new FileTwxArchive(String(folder.pathOf("site.twx"))));
    ASSERT_TRUE(store.addResource(new TwxResource(String("photo bytes"), String("gate.txt"))));
    ASSERT_TRUE(store.addResource(new TwxResource(String("<twx/>"), String("site.twx"))));
    store.setSourcePath("site.twx");
    // The closing slash matters, as file names are appended directly to this text below.
    const std::string out = folder.pathOf("out") + "/";
    for (int round = 0; round < 2; ++round) {
        // saveResources hands over the list of errors, and the caller has to delete it.
        std::unique_ptr<TwxCollection<String>> errors(store.archive().saveResources(store, String(out)));
        EXPECT_EQ(0u, errors->count());
    }
    EXPECT_EQ(2u, store.attachments().count());
    // A resource made from text is saved with its closing zero byte, so the 11 characters of
    // "photo bytes" give a file of 12 bytes.
    EXPECT_EQ(std::string("photo bytes") + '\0', vantorel::testing::readFile(out + "gate.txt"));
    EXPECT_FALSE(std::filesystem::exists(out + "site.twx"));
    std::unique_ptr<TwxCollection<String>> ids(store.listResourceIds());
    // The document left out of the saving is still listed as a resource, hence two ids.
    ASSERT_EQ(2u, ids->count());
    EXPECT_EQ("gate.txt", copyStr(*ids->itemAt(0)));
}

} // namespace
} // namespace vantorel::twx
