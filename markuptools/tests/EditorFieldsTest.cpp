// The markup editor's field helpers: fields in name order (byte-wise, base
// forms included), groups in display order, ISO time stamps and seconds as
// local times (checked against date(1) under a zone with daylight saving),
// and XML escaping.
#include "markuptools/editor/EditorFields.h"

#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
using vantorel::toolkit::String;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaField;
using vantorel::twx::TwxStore;
using namespace vantorel::markuptools;

// ASSERT leaves only this helper, so a test goes on after a failed add and shows the missing field
// in its later comparisons.
void addField(TwxSchema& schema, const char* name, const char* displayName) {
    ASSERT_TRUE(schema.addField(new TwxSchemaField(String(name), TwxSchemaField::kString, String(displayName))));
}

// Display names identify the fields in the results, because a form's own field and a base field
// may share a name.
std::vector<std::string> displayNames(const std::vector<TwxSchemaField>& fields) {
    std::vector<std::string> names;
    for (const TwxSchemaField& field : fields)
        names.push_back(field.getDisplayName().toStdString());
    return names;
}

TEST(EditorFieldsTest, SortedFieldsOrderByNameBytewiseWithBaseFormsAfterOwnOnTies) {
    TwxStore store;
    TwxSchema* base = store.createSchema("#base", "", true);
    addField(*base, "c", "base c");
    addField(*base, "\xC3\xA9t\xC3\xA9", "base ete");  // "été": after every ASCII name
    addField(*base, "a", "base a");
    TwxSchema* form = store.createSchema("#form", "#base", true);
    // Display names run against the names, so that sorting by them shows.
    addField(*form, "b", "1 own b");
    addField(*form, "a", "2 own a");
    addField(*form, "Z", "3 own Z");

    // "Z" (0x5A) sorts before "a" (0x61), and 0xC3 after both. The two fields named "a" tie, and
    // the form's own one comes first although the base was filled earlier.
    EXPECT_EQ(displayNames(sortedFields(*form)),
              (std::vector<std::string>{"3 own Z", "2 own a", "base a", "1 own b", "base c", "base ete"}));
    EXPECT_TRUE(fieldNameLess(TwxSchemaField(TwxSchemaField::kString, "Z"), TwxSchemaField(TwxSchemaField::kString, "a")));
    // A name is not less than itself, as the standard sorting algorithms require of a comparison.
    EXPECT_FALSE(fieldNameLess(TwxSchemaField(TwxSchemaField::kString, "a"), TwxSchemaField(TwxSchemaField::kString, "a")));
}

TEST(EditorFieldsTest, SortedGroupsFollowDisplayOrderStablyAndAreDeepCopies) {
    TwxSchema form("#form");
    // "c" and "a" share order 1 and are added in that sequence, so a sort that broke ties by id
    // would swap them.
    const std::vector<std::pair<const char*, int>> groups = {{"d", 3}, {"c", 1}, {"b", 2}, {"a", 1}};
    for (const auto& [id, order] : groups) {
        auto* group = new TwxSchema(String("#") + id);
        group->displayOrder = order;
        addField(*group, "field", id);
        form.setGroup(group);
    }
    const std::vector<TwxSchema> sorted = sortedGroups(form);
    std::vector<std::string> ids;
    for (const TwxSchema& group : sorted) {
        // The id reads back without the "#" given to the constructor, hence the bare letters
        // expected below.
        ids.push_back(group.id.toStdString());
        ASSERT_EQ(group.fields().count(), 1u);
        EXPECT_EQ(group.fields().itemAt(0)->getDisplayName(), group.id);
        EXPECT_NE(&group, form.findGroup(group.id));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_TRUE(sortedGroups(TwxSchema("#empty")).empty());
}

// Local times follow TZ; the process zone comes back afterwards.
class EditorTimesTest : public ::testing::Test {
protected:
    static constexpr const char* kZone = "America/New_York";

    void SetUp() override {
        env_.emplace();
        // The C library keeps its own copy of the zone, so tzset() must follow the change of TZ.
        env_->set("TZ", kZone);
        tzset();
    }
    void TearDown() override {
        // The old TZ has to be back before tzset() reads it. Leaving this to the fixture's
        // destructor would be too late, since that runs after TearDown.
        env_.reset();
        tzset();
    }

    // What date(1) shows for the time in the editor's format.
    static std::string dateShows(const std::string& time) {
        // The child process gets the zone explicitly, and LC_ALL=C fixes the AM and PM texts
        // whatever the machine's locale.
        const vt::CommandResult result = vt::runCommand("TZ=" + std::string(kZone) + " LC_ALL=C date -d " +
                                                        vt::shellQuoted(time) + " '+%m/%d/%Y %I:%M:%S %p'");
        EXPECT_TRUE(result.ok()) << time;
        std::string text = result.output;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // Optional so that TearDown can end the override at a chosen moment.
    std::optional<vt::ScopedEnv> env_;
};

TEST_F(EditorTimesTest, IsoTimestampsShowAsLocalTimeAsDateDoes) {
    ASSERT_TRUE(vt::toolAvailable("date")) << vt::missingTool("date");
    // Winter and summer time, a local date before the UTC one, noon and
    // midnight on the twelve-hour clock.
    for (const char* stamp : {"2023-02-15T10:30:00Z", "2023-07-04T23:59:59Z", "2024-03-10T07:00:00Z",
                              "2022-12-31T17:00:00Z", "2022-01-01T04:59:59Z"}) {
        // For example, 10:30 UTC in February is 05:30:00 AM, five hours behind, while 23:59:59 UTC
        // in July is 07:59:59 PM, four behind. The March stamp is the very moment the clocks jump
        // from 2 to 3 AM.
        const std::string shown = formatIsoTimestamp(stamp).toStdString();
        EXPECT_EQ(shown, dateShows(stamp)) << stamp;
        // Ten characters of date, eight of time, two for AM or PM and two spaces: a dropped
        // leading zero would show here.
        EXPECT_EQ(shown.size(), 22u) << stamp;
    }
}

TEST_F(EditorTimesTest, SecondsShowAsLocalTimeAsDateDoes) {
    ASSERT_TRUE(vt::toolAvailable("date")) << vt::missingTool("date");
    // Zero falls on the evening of 12/31/1969 in this zone, and the last value exceeds a signed
    // 32-bit integer. The "@" makes date(1) read a count of seconds since the epoch.
    for (int64_t seconds : {int64_t(0), int64_t(1676457000), int64_t(1688515199), int64_t(4102444800)})
        EXPECT_EQ(formatLocalTime(seconds).toStdString(), dateShows("@" + std::to_string(seconds))) << seconds;
}

TEST_F(EditorTimesTest, TextsThatAreNoTwentyCharacterUtcStampStayRaw) {
    // Length alone does not qualify: the last text has exactly twenty characters, and month 13 and
    // hour 25 sit in otherwise well-formed stamps. The closing "Z" must be a capital.
    for (const char* text : {"", "2023-02-15T10:30:00", "2023-02-15T10:30:00.5Z", "2023-02-15T10:30:00+01:00",
                             "2023-02-15X10:30:00Z", "2023-13-15T10:30:00Z", "2023-02-15T25:30:00Z",
                             "2023-02-15T10:30:00z", "not a time stamp, 20"}) {
        EXPECT_EQ(formatIsoTimestamp(text).toStdString(), text) << text;
    }
}

TEST(EditorFieldsTest, EscapingRoundTripsAndDecodesReferences) {
    const String text("a<b & \"c\" 'd' > e\x01");
    const String escaped = escapeText(text);
    // The control character has no named entity and becomes a numeric reference.
    EXPECT_EQ(escaped.toStdString(), "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt; e&#1;");
    EXPECT_EQ(unescapeText(escaped), text);
    // Decoding makes a single pass: "&amp;lt;" yields "&lt;" and not "<". An unknown name stays as
    // written, and so does D800, a surrogate that stands for no character.
    EXPECT_EQ(unescapeText("&#65;&#x42;&amp;lt; &bogus; &#xD800;").toStdString(), "AB&lt; &bogus; &#xD800;");
}

} // namespace
