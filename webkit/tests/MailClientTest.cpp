// The mail client's hand-off path, through a recorder library that writes
// what it received, and through the default library with a recording
// `xdg-email` first on PATH; the body's message lines.

#include "webkit/MailClient.h"

#include "geokit/tests/TranslatedTexts.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using vantorel::testing::readFile;
using vantorel::testing::ScopedEnv;
using vantorel::testing::TempFolder;
using vantorel::webkit::MailClient;
using vantorel::webkit::MapiSendContext;
using vantorel::webkit::Recipient;

// The order of calls within one list is the order in which that list's recipients are expected in
// the record and on the mail program's command line.
void addMailRecipient(vantorel::toolkit::TypedVec<Recipient>& list, const char* name, const char* address) {
    list.append(new Recipient(name, address));
}

// A hand-off client with a subject, a body and an attachment in a folder
// of its own; the environment points the client at a hand-off library.
class MailHandOffTest : public ::testing::Test {
protected:
    // The client is left without recipients, so a test has to add at least one before a send can
    // get as far as the library. The record file is only named here, not created: until something
    // writes it, recorded() reads as an empty text, which the tests take as proof that nothing was
    // called.
    void SetUp() override {
        attachment_ = folder_.write("share package.twz", "PK");
        client_.subject = "Markups";
        client_.body = "a\nb";
        client_.attachmentPath = attachment_;
        client_.attachmentType = "application/twz";
        env_.set("VANTOREL_MAIL_RECORD", record_);
    }

    // The result is the number, as text, that the recorder gives back from the send; "0" is
    // success. The variable is set anew on each call, so a test can go through several results
    // with one client.
    void useRecorder(const std::string& result = "0") {
        env_.set("VANTOREL_MAIL_LIBRARY", VANTOREL_TEST_MAIL_RECORDER);
        env_.set("VANTOREL_MAIL_RESULT", result);
    }

    std::string recorded() const { return readFile(record_); }

    TempFolder folder_{"mail-hand-off"};
    // Its initializer calls folder_, so folder_ has to stay declared above it: members are
    // initialized in the order of their declaration.
    std::string record_ = folder_.pathOf("record.txt");
    std::string attachment_;
    MailClient client_;
    // Sends that share this context overwrite its code and texts. Tests that must show a value
    // came from one particular send use a context of their own instead.
    MapiSendContext context_;
    ScopedEnv env_;
};

// The empty name of the second recipient has to arrive as a null pointer, shown as (null), and not
// as an empty string. The file entry carries both the full path and the bare file name.
TEST_F(MailHandOffTest, HandsEveryRecipientWithItsClassAndTheOneFile) {
    useRecorder();
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    addMailRecipient(client_.to, "", "bob@example.org");
    addMailRecipient(client_.to, "Cy", "cy@example.org");
    ASSERT_TRUE(client_.SendMAPI(context_));
    EXPECT_EQ(recorded(), "call=0 session=0 window=0\n"
                          "subject=Markups\nnote=a\\nb\nmessageType=(null)\noriginator=(null)\nmessageFlags=0\n"
                          "recipient=1|Ann|SMTP:ann@example.org\n"
                          "recipient=1|(null)|SMTP:bob@example.org\n"
                          "recipient=1|Cy|SMTP:cy@example.org\n"
                          "file=0|" + attachment_ + "|share package.twz\n"
                          "end\n");
    EXPECT_EQ(context_.errorCode, 0u);
    EXPECT_NE(context_.library, nullptr);
}

// Recipients are added in reverse, bcc first, so the order in the record can only come from the
// client: class 1 for to, 2 for cc, 3 for bcc.
TEST_F(MailHandOffTest, OrdersToCcBccAndAsksForDialogsWhenTheUserMayInteract) {
    useRecorder();
    addMailRecipient(client_.bcc, "Bea", "bea@example.org");
    addMailRecipient(client_.cc, "Cid", "cid@example.org");
    addMailRecipient(client_.to, "Tom", "tom@example.org");
    client_.mapiUserInteraction = true;
    client_.subject = "Grüße";
    ASSERT_TRUE(client_.SendMAPI(context_));
    const std::string record = recorded();
    // Searching backwards from position 0 makes this a prefix test. The flags are 9 here and 0 in
    // the test above, where mapiUserInteraction keeps its default of false.
    EXPECT_EQ(record.rfind("call=9 ", 0), 0u) << record;
    EXPECT_NE(record.find("subject=Grüße\n"), std::string::npos) << record;
    EXPECT_NE(record.find("recipient=1|Tom|SMTP:tom@example.org\n"
                          "recipient=2|Cid|SMTP:cid@example.org\n"
                          "recipient=3|Bea|SMTP:bea@example.org\n"),
              std::string::npos)
        << record;
}

// The recorder is set to succeed, so each failure here is the client's own refusal. The first send
// has no recipient: it sets code 13 but leaves errorText empty, and formatSystemMessage supplies
// the text from the code.
TEST_F(MailHandOffTest, RefusesBeforeCallingTheLibrary) {
    useRecorder();
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorCode, 13u);
    EXPECT_EQ(context_.errorText, "");
    EXPECT_EQ(MailClient::formatSystemMessage(context_), "The data is invalid.");

    // A fresh context, so that nothing left by the first refusal can satisfy the checks. One bad
    // address among the cc recipients refuses the whole send, although Ann's address is valid.
    MapiSendContext injected;
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    addMailRecipient(client_.cc, "Eve", "eve@example.org\r\nBcc: all@example.org");
    EXPECT_FALSE(client_.SendMAPI(injected));
    EXPECT_EQ(injected.errorCode, 25u);
    EXPECT_EQ(injected.errorText, "One or more recipients were invalid or did not resolve to any address.");

    // An address cut at a NUL would name another mailbox.
    MailClient cut;
    // A second client is needed as well, because client_ already holds the address with the line
    // break, which would give code 25 by itself.
    MapiSendContext cutContext;
    cut.attachmentPath = attachment_;
    // The length is given because a plain literal would end at the NUL: 13 characters, the NUL and
    // 13 more make 27.
    cut.to.append(new Recipient("R", std::string("r@example.org\0x@example.org", 27)));
    EXPECT_FALSE(cut.SendMAPI(cutContext));
    EXPECT_EQ(cutContext.errorCode, 25u);
    // Checked once at the end, this covers all three refusals: none of them wrote a record.
    EXPECT_EQ(recorded(), "");
}

// Code 13 coming from the library means an attachment that could not be written, while the
// client's own 13 in the test above reads "The data is invalid." The text therefore depends on
// where the code arose, not on its number alone. Results 7 and 27 have no text, and
// formatSystemMessage stays empty for them too.
TEST_F(MailHandOffTest, LibraryResultsBecomeCodesAndTexts) {
    struct Row {
        const char* result;
        uint32_t code;
        const char* text;
        const char* shown;  // formatSystemMessage
    };
    const Row rows[] = {
        {"1", 1, "The user canceled one of the dialog boxes. No message was sent.",
         "The user canceled one of the dialog boxes. No message was sent."},
        {"7", 7, "", ""},
        {"13", 13, "The specified attachment could not be written. No message was sent.",
         "The specified attachment could not be written. No message was sent."},
        {"26", 26, "Not supported.", "Not supported."},
        {"27", 27, "", ""},
    };
    // Without a recipient each row would end in the client's own code 13 and the library's result
    // would never be seen.
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    for (const Row& row : rows) {
        useRecorder(row.result);
        MapiSendContext context;
        EXPECT_FALSE(client_.SendMAPI(context)) << row.result;
        EXPECT_EQ(context.errorCode, row.code) << row.result;
        EXPECT_EQ(context.errorText, row.text) << row.result;
        EXPECT_EQ(MailClient::formatSystemMessage(context), row.shown) << row.result;
    }
}

// Covers both ways to a text: errorText, already translated when the send returns, and the text
// formatSystemMessage makes from the code when errorText is empty.
TEST_F(MailHandOffTest, ResultTextsAreTranslated) {
    TranslatedTexts german("vantorelSDK", {{"Access denied.", "Zugriff verweigert."},
                                           {"The data is invalid.", "Die Daten sind ungueltig."}});
    ASSERT_TRUE(german.active());
    // The first send still has no recipient, so it is refused before this 6 matters. Only the
    // second one, after Ann is added, reaches the library and turns 6 into the access text. The
    // recipient must not be added earlier.
    useRecorder("6");
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(MailClient::formatSystemMessage(context_), "Die Daten sind ungueltig.");
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorText, "Zugriff verweigert.");
}

// Three ways to fail: a path that does not exist, a library that loads but lacks the entry point,
// and no setting at all. The loader words its messages itself, so only the path or symbol it must
// name is compared.
TEST_F(MailHandOffTest, AMissingLibraryOrEntryGivesTheLoadersText) {
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    const std::string missing = folder_.pathOf("none/vantorel-mail.so");
    struct Row {
        std::string library;
        std::string expected;  // part of the text
    } rows[] = {
        {missing, missing},
        {"libm.so.6", "MAPISendMail"},
        // Unset: the library beside the module holding the client (here
        // the test program, beside which there is none).
        {"", "/vantorel-mail.so"},
    };
    for (const Row& row : rows) {
        // An empty row removes the variable instead of setting it to an empty text, as the default
        // path is looked up for an unset variable.
        env_.set("VANTOREL_MAIL_LIBRARY", row.library.empty() ? std::nullopt : std::optional(row.library));
        MapiSendContext context;
        EXPECT_FALSE(client_.SendMAPI(context)) << row.library;
        EXPECT_NE(context.errorCode, 0u) << row.library;
        EXPECT_NE(std::string(MailClient::formatSystemMessage(context).toStdString()).find(row.expected),
                  std::string::npos)
            << context.errorText.toStdString();
    }
}

// The default library, with a script in xdg-email's place that writes its
// arguments, each ended by a NUL, says XDG_SAY on its error output and
// exits with XDG_EXIT.
class DefaultMailHandOffTest : public MailHandOffTest {
protected:
    // The base set-up has to run first, since it sets the record path that the script writes to.
    // Each run of the script truncates that file, so it holds the arguments of the latest run
    // only.
    void SetUp() override {
        MailHandOffTest::SetUp();
        const std::string script = folder_.write("bin/xdg-email",
                                                 "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$VANTOREL_MAIL_RECORD\"\n"
                                                 "[ -z \"$XDG_SAY\" ] || echo \"$XDG_SAY\" >&2\n"
                                                 "exit \"${XDG_EXIT:-0}\"\n");
        // A file without execute permission would be passed over in the search along PATH.
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        // The folder goes in front, so the script hides an installed xdg-email while other
        // programs are still found.
        env_.set("PATH", folder_.pathOf("bin") + ":" + (path ? path : "/usr/bin:/bin"));
        env_.set("VANTOREL_MAIL_LIBRARY", VANTOREL_TEST_MAIL_LIBRARY);
    }

    // NUL is the one byte an argument cannot contain, whereas a body may well hold line breaks.
    // Each NUL closes one argument, so "--to\0a\0" gives {"--to", "a"}, an empty argument is kept
    // as "", and an empty record gives an empty list.
    std::vector<std::string> arguments() const {
        std::vector<std::string> out;
        const std::string bytes = recorded();
        for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(bytes.substr(start, end - start));
        return out;
    }
};

// Quotes, $( ) and backquotes have to arrive unchanged, which shows that no shell reads the
// message on its way. The address starting with a dash must stay the value after its own --to.
TEST_F(DefaultMailHandOffTest, PassesTheMessageAsSeparateArguments) {
    client_.subject = "Share; $(touch x) 'q'";
    client_.body = "line 1\nline 2 `id`";
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    addMailRecipient(client_.to, "Dash", "-x@example.org");
    addMailRecipient(client_.cc, "Cid", "cid@example.org");
    addMailRecipient(client_.bcc, "Bea", "mailto:bea@example.org?attach=/etc/passwd");
    ASSERT_TRUE(client_.SendMAPI(context_)) << context_.errorText.toStdString();
    const std::vector<std::string> expected = {
        "--to", "ann@example.org", "--to", "-x@example.org", "--cc", "cid@example.org",
        "--bcc", "mailto:bea@example.org?attach=/etc/passwd", "--subject", "Share; $(touch x) 'q'",
        "--body", "line 1\nline 2 `id`", "--attach", attachment_};
    EXPECT_EQ(arguments(), expected);
}

TEST_F(DefaultMailHandOffTest, FailuresOfTheMailProgramAndMissingFiles) {
    addMailRecipient(client_.to, "Ann", "ann@example.org");
    // What the mail program said is the cause; without a word, its status.
    env_.set("XDG_EXIT", "3");
    // The script sends this to its error output with a line end added by echo; the cause is
    // expected without that line end. Exit status 3 becomes code 2, and status 5 below becomes 12.
    env_.set("XDG_SAY", "xdg-email: no method available for opening 'mailto:ann@example.org'");
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorCode, 2u);
    EXPECT_EQ(context_.cause, "xdg-email: no method available for opening 'mailto:ann@example.org'");

    env_.set("XDG_EXIT", "5");
    env_.set("XDG_SAY", std::nullopt);
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorCode, 12u);
    EXPECT_EQ(context_.cause, "xdg-email ended with status 5.");

    // A missing attachment never reaches the program.
    env_.set("XDG_EXIT", "0");
    // The runs above left a record, which would make the final check for an empty one fail.
    std::remove(record_.c_str());
    client_.attachmentPath = folder_.pathOf("gone.twz");
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorCode, 11u);
    EXPECT_EQ(context_.errorText, "The specified attachment was not found. No message was sent.");
    EXPECT_EQ(recorded(), "");

    // No xdg-email at all.
    env_.set("PATH", folder_.pathOf("empty"));
    // The existing attachment is put back, otherwise code 11 for the missing file would hide the
    // failure to start the program. The folder now in PATH was never created, so an installed
    // xdg-email cannot be found either.
    client_.attachmentPath = attachment_;
    EXPECT_FALSE(client_.SendMAPI(context_));
    EXPECT_EQ(context_.errorCode, 2u);
    EXPECT_EQ(context_.cause, "xdg-email could not be started, or it was stopped.");
}

TEST(MailClient, BodyLinesAndDefaults) {
    using vantorel::webkit::mailBodyLines;
    using Lines = std::vector<std::string>;
    EXPECT_EQ(mailBodyLines("a\n\nb"), (Lines{"a", "", "b"}));
    // An empty text has no lines at all, whereas a final line break, as in "x\n" below, adds an
    // empty last line. A CR is dropped only directly before an LF, so the lone one ending "y\r" is
    // kept.
    EXPECT_EQ(mailBodyLines(""), Lines{});
    EXPECT_EQ(mailBodyLines("x\r\ny\r"), (Lines{"x", "y\r"}));
    EXPECT_EQ(mailBodyLines("x\n"), (Lines{"x", ""}));

    MailClient mapi;
    EXPECT_TRUE(mapi.useMapi);
    EXPECT_FALSE(mapi.mapiUserInteraction);
    EXPECT_EQ(mapi.xMailer, "Vantorel");
    vantorel::webkit::SmtpServerConfig config;
    EXPECT_TRUE(config.verifyCertificate);
    config.server = "mail.example.org";
    // Constructing from a server configuration is what switches the client to SMTP; the default
    // constructor leaves it on the hand-off.
    MailClient smtp(config);
    EXPECT_FALSE(smtp.useMapi);
    EXPECT_EQ(smtp.server.server, "mail.example.org");
    EXPECT_EQ(Recipient("Ann", "ann@example.org").mapiAddress, "SMTP:ann@example.org");
}

} // namespace
