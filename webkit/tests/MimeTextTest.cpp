// Quoted-printable body lines and RFC 2047 encoded words, decoded back by
// Python's email package the way a receiving mail program reads them.

#include "testsupport/Command.h"
#include "webkit/smtp/MimeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::webkit {
namespace {

using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::toolAvailable;

// Parses the mail on standard input with Python's email package and prints
// the decoded subject, a NUL, and the decoded UTF-8 body with its lines
// ended by LF.
const char* const kMimeDecodeScript = R"(
import sys, email, email.policy
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
body = message.get_payload(decode=True).decode('utf-8').replace('\r\n', '\n')
sys.stdout.buffer.write(str(message['subject']).encode('utf-8') + b'\0' + body.encode('utf-8'))
)";

// The lines of a text whose lines end in CRLF.
std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        // Skips both bytes of the break. A lone CR or LF does not split and stays inside its line,
        // where the check for bare line breaks can find it.
        start = end + 2;
    }
    // The rest after the last break is always added, so a text without CRLF gives one line and a
    // text ending in CRLF gives an empty last one.
    lines.push_back(text.substr(start));
    return lines;
}

// Both texts are empty when the script's output holds no NUL, for example because Python failed.
struct DecodedMail {
    std::string subject;
    std::string body;
};

// The subject must already be in its header form, as it is inserted unchanged, while the body
// lines are passed raw and encoded here.
DecodedMail decodeWithPython(const std::string& subjectHeader, const std::vector<std::string>& bodyLines)
{
    std::string mail = "Subject: " + subjectHeader +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    for (const std::string& line : bodyLines)
        mail += quotedPrintableLine(line) + "\r\n";
    const auto result = runCommand(systemPython() + " -c " + shellQuoted(kMimeDecodeScript), mail);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is only
    // recorded and the code below must cope with output that has no NUL.
    EXPECT_TRUE(result.ok()) << result.output;
    const auto nul = result.output.find('\0');
    if (nul == std::string::npos)
        return {};
    return {result.output.substr(0, nul), result.output.substr(nul + 1)};
}

// Body lines that test the encoder's edges: long runs that need soft breaks
// at every offset of a three-byte escape, trailing blanks, "=", controls.
std::vector<std::string> awkwardBodyLines()
{
    std::vector<std::string> lines = {
        "Grüße aus Zürich: 5 € = 5,00 €",
        "ends in a blank ",
        "ends in a tab\t",
        "a=b and =41 stay literal",
        "",
        ".a leading full stop",
        std::string("controls \x01\x1f\x7f inside"),
    };
    // The 77-character case further down shows that 75 columns are left before a soft break. Runs
    // of 70, 71 and 72 leave 5, 4 and 3 of them, so the first three-character escape ends before
    // the limit twice and exactly on it once. The final blank must be escaped as well.
    for (int shift = 0; shift < 3; ++shift) {
        std::string line(70 + shift, 'x');
        for (int i = 0; i < 20; ++i)
            line += "é";
        lines.push_back(line + " ");
    }
    // Needs soft breaks without any escape nearby: 75, 75 and 50 characters.
    lines.push_back(std::string(200, 'y'));
    return lines;
}

TEST(MimeTextTest, AsciiDetection)
{
    EXPECT_TRUE(isAsciiText(""));
    // The length of 14 takes in the literal's closing NUL, so the controls 0x00, 0x01 and 0x7F all
    // count as ASCII. The limit lies at 0x80, tested alone below.
    EXPECT_TRUE(isAsciiText(std::string("plain \x01\x7f text", 14)));
    EXPECT_FALSE(isAsciiText("caf\xc3\xa9"));
    EXPECT_FALSE(isAsciiText("\x80"));
}

TEST(MimeTextTest, QuotedPrintableLinesDecodeIntactAndStayWithin76Characters)
{
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    const std::vector<std::string> lines = awkwardBodyLines();
    std::string expected;
    for (const std::string& line : lines) {
        // Joined with LF because the Python script turns the CRLF of the decoded body into LF.
        expected += line + "\n";
        for (const std::string& out : crlfLines(quotedPrintableLine(line))) {
            EXPECT_LE(out.size(), 76u) << out;
            // A soft break ends with "=", never inside an "=XX" escape.
            const auto lastEquals = out.rfind('=');
            // An escape needs two characters after its "=". With fewer, the "=" must be the very
            // last character: "abc=" passes as a soft break, while "ab=C" would be a split escape
            // and fails.
            if (lastEquals != std::string::npos && lastEquals + 3 > out.size()) {
                EXPECT_EQ(lastEquals, out.size() - 1) << out;
            }
            EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos) << "bare line break: " << out;
        }
    }
    EXPECT_EQ(decodeWithPython("x", lines).body, expected);
}

TEST(MimeTextTest, QuotedPrintableKeepsPlainLinesAndEscapesTheRest)
{
    EXPECT_EQ(quotedPrintableLine("Hello, world."), "Hello, world.");
    EXPECT_EQ(quotedPrintableLine("a b\tc"), "a b\tc");
    // A blank or tab is escaped only at the end of a line, where it could be lost on the way;
    // inside, as in the case above, it stays. The "=" is escaped everywhere.
    EXPECT_EQ(quotedPrintableLine("x=1 "), "x=3D1=20");
    EXPECT_EQ(quotedPrintableLine("tab\t"), "tab=09");
    EXPECT_EQ(quotedPrintableLine("caf\xc3\xa9"), "caf=C3=A9");
    // The encoder takes a line break as data, so callers have to split the body into lines first.
    EXPECT_EQ(quotedPrintableLine("a\r\nb"), "a=0D=0Ab");
    EXPECT_EQ(quotedPrintableLine(std::string(76, 'z')), std::string(76, 'z'));
    // At 76 characters a line still fits whole. One more forces a break, and as the "=" counts
    // too, only 75 stay in front of it.
    EXPECT_EQ(quotedPrintableLine(std::string(77, 'z')), std::string(75, 'z') + "=\r\nzz");
}

TEST(MimeTextTest, EncodedWordsDecodeIntactWithoutSplittingCharacters)
{
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    // Each round adds characters of 2, 3, 4 and 1 bytes, 300 bytes in all. A word of 75 characters
    // has 12 for its frame, which leaves room for 60 of base64 or 45 bytes, so several words are
    // needed.
    std::string longSubject;
    for (int i = 0; i < 30; ++i)
        longSubject += "ä€𝄞x";
    const std::string subjects[] = {"Grüße", "Übersicht der Änderungen, Zürich", longSubject,
                                    "\xff invalid \xc3 bytes"};
    for (const std::string& subject : subjects) {
        const std::string encoded = encodedWords(subject);
        EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos) << "words are joined by blanks";
        std::size_t start = 0;
        while (start < encoded.size()) {
            auto end = encoded.find(' ', start);
            if (end == std::string::npos)
                end = encoded.size();
            const std::string word = encoded.substr(start, end - start);
            EXPECT_LE(word.size(), 75u) << word;
            EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
            // For the last word this lands beyond the end of the text, which stops the loop.
            start = end + 1;
        }
        if (subject[0] == '\xff')
            continue; // not UTF-8: the words only have to stay well formed
        // Each word alone must hold whole characters: decode them one by one.
        const auto perWord = runCommand(
            systemPython() + " -c " + shellQuoted("import sys\nfrom email.header import decode_header\n"
                                        "for word in sys.stdin.read().split(' '):\n"
                                        "    decode_header(word)[0][0].decode('utf-8')\n"),
            encoded);
        // Decoding the whole header could not show a split, as decoders join the bytes of
        // neighbouring words first. Here half a character makes decode('utf-8') raise, and the
        // script exits with an error.
        EXPECT_TRUE(perWord.ok()) << "a word splits a character: " << encoded;
        // The blanks between neighbouring encoded words are dropped in decoding, so the subject
        // must come back without extra ones.
        EXPECT_EQ(decodeWithPython(encoded, {"body"}).subject, subject);
    }
}

TEST(MimeTextTest, EncodedWordsLeaveAsciiAlone)
{
    EXPECT_EQ(encodedWords("Markups of page 3"), "Markups of page 3");
    EXPECT_EQ(encodedWords(""), "");
    // The two bytes C3 A9 fill one base64 group of four characters, with one "=" as padding.
    EXPECT_EQ(encodedWords("é"), "=?UTF-8?B?w6k=?=");
}

} // namespace
} // namespace vantorel::webkit
