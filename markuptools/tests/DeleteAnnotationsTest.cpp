// The markup delete command after the selection dialog, on the georeferenced
// markups map: the confirmation answered through the dialog seam, then what
// is left on the pages, in the document's store and in the saved file.
#include "markuptools/exchange/DeleteAnnotations.h"
#include "markuptools/tests/support/GeoMarkupsFixture.h"

#include "host/FileSys.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace {

namespace mt = vantorel::markuptools;
namespace pf = vantorel::orvanta::PinloreFiltering;
using vantorel::toolkit::String;

// The first page holds, in order: alice's markup with its popup right after
// it; alice's markup whose popup follows a link; a markup also shown on the
// second page; a plain annotation; alice's markup, then the plain one's
// popup; an annotation with only "PXRW:RovUder"; bob's markup.
class DeleteAnnotationsTest : public markuptools_test::GeoMarkupsTest {
protected:
    void SetUp() override {
        GeoMarkupsTest::SetUp();
        if (HasFatalFailure())
            return;
        sample_ = addSampleMarkups("alice");
        const host::PDAnnot plain = addPlain(0);
        ids_ = {{"adjacent", sample_.adjacentPopupId}, {"distant", sample_.distantPopupId},
                {"twoPages", sample_.twoPagesId},      {"secondPage", sample_.secondPageId},
                {"beforeForeignPopup", addStoreMarkup({"alice", "2024-01-11T10:00:00", {}})},
                {"bob", addStoreMarkup({"bob", "2024-01-12T10:00:00", {}})}};
        addMarkupAnnotation(0, ids_["beforeForeignPopup"]);
        addPopup(0, plain);
        addRovUderOnly(0);
        addMarkupAnnotation(0, ids_["bob"]);
        page_ = host::pdDocAcquirePage(document(), 0);
    }
    void TearDown() override {
        if (page_)
            host::pdPageRelease(page_);
        GeoMarkupsTest::TearDown();
    }

    // The command for the first page, its filter showing alice's markups.
    std::unique_ptr<mt::DeleteAnnotations> aliceCommand(bool markups, bool all) const {
        auto command = std::make_unique<mt::DeleteAnnotations>(page_);
        pf::PinloreFilterSettings settings;
        settings.users = {String("alice")};
        command->filter().setSettings(settings);
        command->setTypes(markups, false, all);
        return command;
    }
    // Names of the fixture's markups stand for their ids.
    std::vector<std::string> withIds(const std::vector<std::string>& entries) const {
        std::vector<std::string> out;
        for (const std::string& entry : entries)
            out.push_back(ids_.count(entry) ? ids_.at(entry) : entry);
        return out;
    }

    Sample sample_;
    std::map<std::string, std::string> ids_;
    host::PDPage page_;
};

struct DeleteCase {
    const char* name;
    bool markups, all;
    std::optional<platform::BoxAnswer> answer;  // none: no question expected
    std::vector<std::string> firstPageLeft;     // nothing deleted: empty
    std::vector<std::string> storeLeft;         // nothing deleted: empty
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class DeleteTableTest : public DeleteAnnotationsTest, public ::testing::WithParamInterface<DeleteCase> {};

// All annotations take everything of the page, the filter not applied; the
// markups choice takes alice's markups with their own popups wherever they
// stand, and the "PXRW:RovUder" one, but keeps the link, the plain
// annotation with its popup and bob's hidden markup; a refusal or no type
// changes nothing. A markup also shown on the second page stays in the store.
TEST_P(DeleteTableTest, LeavesThePagesAndTheStoreAsChosen) {
    const DeleteCase& c = GetParam();
    const std::vector<std::string> firstPage = pageEntries(0);
    const std::vector<std::string> secondPage = pageEntries(1);
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scripted(answerer);
    if (c.answer)
        answerer.queueBoxAnswer(*c.answer);

    const bool deleted = aliceCommand(c.markups, c.all)->confirmAndDelete();

    ASSERT_EQ(answerer.boxes().size(), c.answer ? 1u : 0u);
    if (c.answer) {
        EXPECT_EQ(answerer.boxes()[0].caption, "Continue?");
        EXPECT_EQ(answerer.boxes()[0].text,
                  "Clicking Yes will delete the selected annotation types. Do you want to continue?");
        EXPECT_EQ(answerer.boxes()[0].buttons, platform::BoxButtons::YesNo);
        EXPECT_EQ(answerer.boxes()[0].icon, platform::BoxIcon::Question);
    }
    const bool yes = c.answer == platform::BoxAnswer::Yes;
    EXPECT_EQ(deleted, yes);
    EXPECT_EQ(pageEntries(0), yes ? withIds(c.firstPageLeft) : firstPage);
    EXPECT_EQ(pageEntries(1), secondPage);
    for (const auto& [name, id] : ids_) {
        const bool kept = !yes || std::count(c.storeLeft.begin(), c.storeLeft.end(), name) == 1;
        EXPECT_EQ(storeHolds(id), kept) << name;
    }
    EXPECT_FALSE(mt::pageInDeleteCommand(page_));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DeleteTableTest,
    ::testing::Values(
        DeleteCase{"all", false, true, platform::BoxAnswer::Yes, {}, {"twoPages", "secondPage"}},
        DeleteCase{"markups",
                   true,
                   false,
                   platform::BoxAnswer::Yes,
                   {"Link", "Square", "Popup", "bob"},
                   {"twoPages", "secondPage", "bob"}},
        DeleteCase{"refused", true, false, platform::BoxAnswer::No, {}, {}},
        DeleteCase{"neither", false, false, std::nullopt, {}, {}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

struct FilterReadingCase {
    const char* name;
    std::vector<String> users;
    bool hideAll;
    std::vector<std::string> deleted;  // of the first page's markups
};

void PrintTo(const FilterReadingCase& c, std::ostream* out) { *out << c.name; }

class DeleteFilterReadingTest : public DeleteAnnotationsTest,
                                public ::testing::WithParamInterface<FilterReadingCase> {};

// The filter of the markups choice is read as the display reads it: after
// "Clear selection" (no user, hideAll) no markup goes, however empty the
// list; an empty list without hideAll takes every markup of the page; a
// listed author in other letters takes that author's. The annotation with
// only "PXRW:RovUder" is no filtered markup and always goes.
TEST_P(DeleteFilterReadingTest, TheMarkupsChoiceTakesOnlyWhatTheFilterShows) {
    const FilterReadingCase& c = GetParam();
    const std::vector<std::string> before = pageEntries(0);
    const auto squares = [](const std::vector<std::string>& entries) {
        return std::count(entries.begin(), entries.end(), "Square");
    };
    mt::DeleteAnnotations command(page_);
    pf::PinloreFilterSettings settings;
    settings.users = c.users;
    settings.hideAll = c.hideAll;
    command.filter().setSettings(settings);
    command.setTypes(true, false, false);
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scripted(answerer);
    answerer.queueBoxAnswer(platform::BoxAnswer::Yes);
    ASSERT_TRUE(command.confirmAndDelete());

    const std::vector<std::string> left = pageEntries(0);
    for (const std::string name : {"adjacent", "distant", "twoPages", "beforeForeignPopup", "bob"}) {
        const bool deleted = std::count(c.deleted.begin(), c.deleted.end(), name) == 1;
        EXPECT_EQ(std::count(left.begin(), left.end(), ids_[name]) == 0, deleted) << name;
        // A markup also shown on the second page stays in the store.
        EXPECT_EQ(storeHolds(ids_[name]), !deleted || name == "twoPages") << name;
    }
    // Of the plain square and the "PXRW:RovUder" one, the plain one is left.
    EXPECT_EQ(squares(left), squares(before) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeleteFilterReadingTest,
    ::testing::Values(
        FilterReadingCase{"nobodyTicked", {}, true, {}},
        FilterReadingCase{"noAuthorFilter", {}, false, {"adjacent", "distant", "twoPages", "beforeForeignPopup", "bob"}},
        FilterReadingCase{"bobInOtherLetters", {String("BOB")}, false, {"bob"}}),
    [](const ::testing::TestParamInfo<FilterReadingCase>& info) { return std::string(info.param.name); });

// The saved file is sound and its first page keeps what the command left.
TEST_F(DeleteAnnotationsTest, SavedFileIsCleanAndKeepsWhatWasLeft) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scripted(answerer);
    answerer.queueBoxAnswer(platform::BoxAnswer::Yes);
    ASSERT_TRUE(aliceCommand(true, false)->confirmAndDelete());

    const std::string saved = folder().pathOf("deleted.pdf");
    host::IFileSys& fs = host::defaultFileSys();
    host::Path target = host::pathFromText(fs, saved);
    host::pdDocSave(document(), target);
    fs.releasePath(target);

    const vantorel::testing::CommandResult check =
        vantorel::testing::runCommand("qpdf --check " + vantorel::testing::shellQuoted(saved) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    const vantorel::testing::PdfAnnotations annots = vantorel::testing::pdfAnnotations(saved);
    ASSERT_TRUE(annots.run.ok()) << annots.run.output;
    std::vector<std::string> firstPage;
    for (const auto& annot : annots.annotations)
        if (annot.at("page") == "1")
            firstPage.push_back(annot.count("PXRW:Info/TWX") ? annot.at("PXRW:Info/TWX") : annot.at("Subtype"));
    EXPECT_EQ(firstPage, withIds({"/Link", "/Square", "/Popup", "bob"}));
}

// Another page that spells the markup's id differently (no prefix, lower
// case) still shows the markup: it stays in the store.
TEST_F(DeleteAnnotationsTest, OtherSpellingOfAnIdOnAnotherPageKeepsTheMarkup) {
    const std::string id = addStoreMarkup({"alice", "2024-01-13T10:00:00", {}});
    addMarkupAnnotation(0, id);
    std::string bare = id.substr(id.find('-') + 1);
    std::transform(bare.begin(), bare.end(), bare.begin(), [](unsigned char c) { return std::tolower(c); });
    addMarkupAnnotation(1, bare);
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer scripted(answerer);
    answerer.queueBoxAnswer(platform::BoxAnswer::Yes);
    ASSERT_TRUE(aliceCommand(true, false)->confirmAndDelete());
    EXPECT_TRUE(storeHolds(id));
    EXPECT_FALSE(storeHolds(ids_["adjacent"]));
}

// While the command works on the page, the shell's removal handler leaves
// the store alone; afterwards it takes the removed markup out again.
TEST_F(DeleteAnnotationsTest, RemovalHandlerSkipsThePageUnderDeletion) {
    vantorel::plugin::ShellServices::instance().pageInDeleteCommand = &mt::pageInDeleteCommand;
    const host::PDPage again = host::pdDocAcquirePage(document(), 0);
    {
        const mt::PageUnderDeletion underDeletion(page_);
        EXPECT_TRUE(mt::pageInDeleteCommand(again));
        host::pdPageRemoveAnnot(again, host::pdPageAnnotCount(again) - 1);  // bob's markup
        EXPECT_TRUE(storeHolds(ids_["bob"]));
    }
    EXPECT_FALSE(mt::pageInDeleteCommand(again));
    host::pdPageRemoveAnnot(again, 0);  // alice's markup of the first page only
    EXPECT_FALSE(storeHolds(ids_["adjacent"]));
    host::pdPageRelease(again);
}

} // namespace
