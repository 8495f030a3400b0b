// The peer-to-peer contacts file: its lines, groups and transports, the
// encodings it is read in (a CP1252 file made by iconv), and the refusal
// box of a file that does not decode, answered by the dialog seam.
#include "markuptools/collaboration/PeerContacts.h"
#include "markuptools/tests/support/RecipientText.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using vantorel::markuptools::ContactsList;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;
namespace vt = vantorel::testing;

constexpr int32_t kCp1252 = 60;
const char* const kRefusal = "The Peer-to-Peer contacts file encoding is not supported.";

std::vector<std::string> contactTexts(const StringVec& names) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < names.count(); ++i)
        out.push_back(names[i].toStdString());
    return out;
}

StringVec contactStringVec(const std::vector<std::string>& names) {
    StringVec out;
    for (const std::string& name : names)
        out.add(String(name));
    return out;
}

class PeerContactsTest : public ::testing::Test {
protected:
    // Reads the file in the encoding; the boxes it raised are in answerer_.
    bool read(ContactsList& contacts) {
        platform::ScopedAnswerer scoped(answerer_);
        return vantorel::markuptools::readContactsFile(contacts);
    }
    std::string write(const std::string& name, const std::string& text) { return folder_.write(name, text); }

    vt::TempFolder folder_{"peer-contacts"};
    platform::RecordingAnswerer answerer_;
};

TEST(SplitTransport, SchemeBeforeTheFirstSeparatorElseDefault) {
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
        {"ann@example.org", {"default", "ann@example.org"}},
        {"http://127.0.0.1:8080", {"http", "127.0.0.1:8080"}},
        {"mapi://bob@example.org", {"mapi", "bob@example.org"}},
        {"Office://cy@example.org", {"Office", "cy@example.org"}},
        {"http://a://b", {"http", "a://b"}},
        {"://x", {"", "x"}},
        {"", {"default", ""}},
    };
    for (const auto& [text, expected] : cases) {
        const auto split = vantorel::markuptools::splitTransport(String(text));
        EXPECT_EQ(split.transport.toStdString(), expected.first) << text;
        EXPECT_EQ(split.address.toStdString(), expected.second) << text;
    }
}

// Comments, quoted group lists, transports; a trailing comma leaves a
// contact without a group (skipped), a name alone and an empty line are
// invalid; names differing in case are two groups.
TEST_F(PeerContactsTest, LinesGiveContactsWithTransportsAndGroups) {
    const std::string path = write("Contacts.csv",
                                   "# name, address, groups\n"
                                   "Ann Archer, ann@example.org, Survey\n"
                                   "\"Baker, Bob\", http://127.0.0.1:8080, \"Survey, Field\" , survey\n"
                                   "Cy, mapi://cy@example.org, Field,,\n"
                                   "Dee, Office://dee@example.org, 'Office'\n"
                                   "Eve, eve@example.org,\n"
                                   "Fay\n"
                                   "\n"
                                   "Gus, gus@example.org, \"\" \n");
    ContactsList contacts(String(path), vantorel::toolkit::kCodecUtf8);
    EXPECT_FALSE(read(contacts)) << "a name alone and an empty line are invalid";
    EXPECT_TRUE(answerer_.boxes().empty());
    ASSERT_EQ(contacts.recipients.count(), 4u);
    ASSERT_EQ(contacts.records.size(), 4u);
    EXPECT_EQ(contacts.recipients.at(1)->displayName.toStdString(), "Baker, Bob");
    EXPECT_EQ(contacts.recipients.at(1)->address.toStdString(), "127.0.0.1:8080");
    EXPECT_EQ(contacts.recipients.at(1)->mapiAddress.toStdString(), "SMTP:127.0.0.1:8080");
    EXPECT_EQ(contacts.records[1].transport.toStdString(), "http");
    EXPECT_EQ(contactTexts(contacts.records[1].groups), (std::vector<std::string>{"Survey", "Field", "survey"}));
    EXPECT_EQ(contacts.records[0].transport.toStdString(), "default");
    EXPECT_EQ(contacts.records[2].transport.toStdString(), "mapi");
    EXPECT_EQ(contactTexts(contacts.records[2].groups), (std::vector<std::string>{"Field"}));
    EXPECT_EQ(contacts.records[3].transport.toStdString(), "Office");
    EXPECT_EQ(contactTexts(vantorel::markuptools::contactGroupNames(contacts)),
              (std::vector<std::string>{"Survey", "Field", "survey", "Office"}));
}

// A contact in two chosen groups comes once; groups are matched byte for
// byte; each recipient goes to its transport's list, in file order.
TEST_F(PeerContactsTest, ChosenGroupsGiveEachContactOnceByTransport) {
    const std::string path = write("Contacts.csv",
                                   "Ann, ann@example.org, Survey, Field\n"
                                   "Bob, http://10.0.0.2:8080, survey\n"
                                   "Cy, mapi://cy@example.org, Field\n"
                                   "Dee, dee@example.org, Field\n"
                                   "Eve, http://10.0.0.1:80, Field\n");
    ContactsList contacts(String(path), vantorel::toolkit::kCodecUtf8);
    ASSERT_TRUE(read(contacts));
    const auto groups = vantorel::markuptools::recipientsForGroups(contacts, contactStringVec({"Survey", "Field"}));
    EXPECT_EQ(markuptools_test::describeRecipients(groups), (std::vector<std::string>{"default: Ann <ann@example.org>",
                                                           "default: Dee <dee@example.org>",
                                                           "http: Eve <10.0.0.1:80>",
                                                           "mapi: Cy <cy@example.org>"}));
    EXPECT_EQ(markuptools_test::describeRecipients(vantorel::markuptools::recipientsForGroups(contacts, contactStringVec({"survey"}))),
              (std::vector<std::string>{"http: Bob <10.0.0.2:8080>"}));
    EXPECT_TRUE(vantorel::markuptools::recipientsForGroups(contacts, contactStringVec({"SURVEY"})).empty());
}

// Accented names in CP1252 (made by iconv): read in that encoding; in UTF-8
// (and its UTF-8 fallback) they do not decode, so the file is refused with
// the box and gives no groups.
TEST_F(PeerContactsTest, Cp1252FileReadInItsEncodingAndRefusedAsUtf8) {
    ASSERT_TRUE(vt::toolAvailable("iconv")) << vt::missingTool("iconv");
    const std::string utf8 = write("utf8.csv", "Zoë Ångström, zoe@example.org, Équipe\nRené, rene@example.org, Équipe\n");
    const std::string path = folder_.pathOf("Contacts.csv");
    const auto made = vt::runCommand("iconv -f UTF-8 -t CP1252 " + vt::shellQuoted(utf8) + " > " +
                                     vt::shellQuoted(path));
    ASSERT_TRUE(made.ok());

    ContactsList cp1252(String(path), kCp1252);
    EXPECT_TRUE(read(cp1252));
    EXPECT_TRUE(answerer_.boxes().empty());
    ASSERT_EQ(cp1252.recipients.count(), 2u);
    EXPECT_EQ(cp1252.recipients.at(0)->displayName.toStdString(), "Zoë Ångström");
    EXPECT_EQ(cp1252.recipients.at(1)->displayName.toStdString(), "René");
    EXPECT_EQ(contactTexts(vantorel::markuptools::contactGroupNames(cp1252)), (std::vector<std::string>{"Équipe"}));

    ContactsList asUtf8(String(path), vantorel::toolkit::kCodecUtf8);
    EXPECT_FALSE(read(asUtf8));
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].text, kRefusal);
    EXPECT_EQ(asUtf8.recipients.count(), 0u);
    EXPECT_EQ(vantorel::markuptools::contactGroupNames(asUtf8).count(), 0u);

    // A UTF-8 file read where CP1252 is asked for falls back to UTF-8 only
    // when it does not decode in CP1252 first: this one does not (0x81).
    ContactsList fallback(String(write("fallback.csv", "Ann, ann@example.org, G\xc3\x81\n")), kCp1252);
    EXPECT_TRUE(read(fallback));
    ASSERT_EQ(fallback.records.size(), 1u);
    EXPECT_EQ(contactTexts(fallback.records[0].groups), (std::vector<std::string>{"G\xc3\x81"}));
}

// One contact line at a time: a field keeps its backslashes as written (a
// backslash before the field's own quote stands for that quote); a field
// holding a control character, however it got there, skips its line with a
// warning that names the line.
TEST_F(PeerContactsTest, FieldsKeepBackslashesAndControlCharactersSkipTheLine) {
    struct Row {
        std::string line;
        // name|address|mapi address|groups joined by ';', or "" when the
        // line is skipped.
        std::string contact;
    };
    const std::vector<Row> rows = {
        {"Ann, \"\\x00\", G", "Ann|\\x00|SMTP:\\x00|G"},
        {"\"A\\nB\", ab@example.org, G", "A\\nB|ab@example.org|SMTP:ab@example.org|G"},
        {"Cy, cy@example.org, \"G\\0R\", G", "Cy|cy@example.org|SMTP:cy@example.org|G\\0R;G"},
        {"'Dee\\tDay', dee@example.org, \"Survey\\\\Field, C:\\share\"",
         "Dee\\tDay|dee@example.org|SMTP:dee@example.org|Survey\\\\Field;C:\\share"},
        {"\"Ed \"\"The Surveyor\"\" \\\"Ek\\\"\", ed@example.org, G",
         "Ed \"The Surveyor\" \"Ek\"|ed@example.org|SMTP:ed@example.org|G"},
        {" Fay ,\tfay@example.org\t, G ", "Fay|fay@example.org|SMTP:fay@example.org|G"},
        {std::string("Gus, gus@example.org\0x@example.org, G", 37), ""},
        {std::string("Gus, gus@example.org, \"G\0R\"", 27), ""},
        {std::string("Mo, \0mo@example.org, G", 22), ""},
        {"\"Hal\tHill\", hal@example.org, G", ""},
        {"Ida, ida@example.org, G\x1b[2J", ""},
        {"Jo\rJones, jo@example.org, G", ""},
        {"Kim, kim@example.org\x7f, G", ""},
        {"Lee, lee@example.org, G\xc2\x85", ""},
    };
    vantorel::toolkit::Logger* log = vantorel::toolkit::Logger::get("vantorel::markuptools::PeerContacts");
    const int32_t savedLevel = log->level();
    log->setLevel(vantorel::toolkit::kLogWarning);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.line);
        const std::string path = write("row" + std::to_string(i) + ".csv", "# contacts\n" + row.line + "\n");
        ContactsList contacts(String(path), vantorel::toolkit::kCodecUtf8);
        vantorel::toolkit::LogCapture capture;
        capture.start();
        EXPECT_EQ(read(contacts), !row.contact.empty());
        const std::string logged = capture.stop();
        if (row.contact.empty()) {
            EXPECT_EQ(contacts.recipients.count(), 0u);
            EXPECT_NE(logged.find(path + ", line 2:"), std::string::npos) << logged;
            continue;
        }
        EXPECT_EQ(logged, "");
        ASSERT_EQ(contacts.recipients.count(), 1u);
        const auto* recipient = contacts.recipients.at(0);
        std::string groups;
        for (const std::string& group : contactTexts(contacts.records[0].groups))
            groups += (groups.empty() ? "" : ";") + group;
        EXPECT_EQ(recipient->displayName.toStdString() + "|" + recipient->address.toStdString() + "|" +
                      recipient->mapiAddress.toStdString() + "|" + groups,
                  row.contact);
    }
    log->setLevel(savedLevel);
}

// A missing file gives no contacts and says nothing; an existing empty one
// gives the refusal box.
TEST_F(PeerContactsTest, MissingFileIsSilentEmptyFileIsRefused) {
    ContactsList missing(String(folder_.pathOf("none.csv")), vantorel::toolkit::kCodecUtf8);
    EXPECT_TRUE(read(missing));
    EXPECT_TRUE(answerer_.boxes().empty());
    EXPECT_EQ(missing.recipients.count(), 0u);

    ContactsList empty(String(write("empty.csv", "")), vantorel::toolkit::kCodecUtf8);
    EXPECT_FALSE(read(empty));
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].text, kRefusal);
    EXPECT_EQ(empty.recipients.count(), 0u);
}

} // namespace
