// The SMTP client's own base64 coder, MD5, HMAC-MD5 and the CRAM-MD5 and
// DIGEST-MD5 answers, against md5sum, base64, openssl dgst, Python's hashlib
// and the worked examples of RFC 2195, RFC 2202 and RFC 2831.

#include "testsupport/Command.h"
#include "webkit/smtp/SmtpDigest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantorel::webkit {
namespace {

using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::toolAvailable;

// Bytes of every value, NUL and high bytes included.
std::string digestTestBytes(std::size_t length, unsigned seed)
{
    // The standard fixes mt19937's output for a given seed, so the same length and seed give the
    // same bytes on every run and a failing length can be reproduced.
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

// The first word an oracle printed.
std::string firstWord(const std::string& output)
{
    // Without a separator find_first_of gives npos and substr keeps the whole text; empty output
    // gives an empty word. The cut is needed because md5sum and openssl's -r form print an input
    // name after the digest.
    return output.substr(0, output.find_first_of(" \t\n"));
}

// Inputs around MD5's 64-byte block and its 56-byte padding limit.
std::vector<std::string> md5Inputs()
{
    // Padding takes at least one marker byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one
    // block, while 56 bytes need a second. 119 and 120 sit on the same edge one block later. The
    // length doubles as the seed.
    std::vector<std::string> inputs = {"", "a", "abc", "message digest"};
    for (const std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u})
        inputs.push_back(digestTestBytes(length, unsigned(length)));
    return inputs;
}

TEST(SmtpDigestTest, Md5MatchesMd5sumWholeAndInPieces)
{
    // A missing tool fails the test instead of skipping it, and ASSERT ends the test before any
    // comparison runs without its oracle.
    ASSERT_TRUE(toolAvailable("md5sum")) << missingTool("md5sum");
    for (const std::string& input : md5Inputs()) {
        const auto oracle = runCommand("md5sum", input);
        ASSERT_TRUE(oracle.ok()) << oracle.output;
        const std::string expected = firstWord(oracle.output);
        EXPECT_EQ(MD5(input).hex_digest(), expected) << input.size() << " bytes";

        // Fed in uneven pieces that straddle the block boundaries.
        MD5 pieces;
        // The offset advances by the old step before the next one is computed. Steps run 1, 4, 13,
        // 40, 50, so pieces start at 0, 1, 5, 18, 58, and the fifth crosses byte 64. The modulo
        // plus one keeps each step between 1 and 71, so the loop cannot stall, and substr shortens
        // the last piece. Empty input gets no update call at all, only finalize.
        for (std::size_t at = 0, step = 1; at < input.size(); at += step, step = step * 3 % 71 + 1)
            pieces.update(input.substr(at, step));
        pieces.finalize();
        EXPECT_EQ(pieces.hex_digest(), expected) << input.size() << " bytes in pieces";
        // raw_digest is the binary form; its hex text has to agree with what hex_digest prints.
        EXPECT_EQ(hexText(pieces.raw_digest()), expected);
    }
}

TEST(SmtpDigestTest, Md5CallerErrorsAreReportedOnStandardErrorAndChangeNothing)
{
    const std::string abcDigest = "900150983cd24fb0d6963f7d28e17f72";
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*misuse)(MD5&);
        const char* line;
    };
    const Case cases[] = {
        {"update after finalize", [](MD5& md5) { md5.update("more"); },
         "MD5::update:  Can't update a finalized digest!\n"},
        {"finalize twice", [](MD5& md5) { md5.finalize(); },
         "MD5::finalize:  Already finalized this digest!\n"},
    };
    for (const Case& c : cases) {
        // Constructing from a string already finalizes the digest, which is what makes both calls
        // in the table misuse.
        MD5 md5("abc");
        ::testing::internal::CaptureStderr();
        c.misuse(md5);
        // The comparison covers everything captured, so a second message or a missing newline
        // fails too. Reading the text also ends the capture, which must happen before the next
        // round starts a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.name;
        EXPECT_EQ(md5.hex_digest(), abcDigest) << c.name;
    }

    MD5 open;
    open.update("abc");
    ::testing::internal::CaptureStderr();
    // Reading too early yields an empty string and a message. The raw call comes first because the
    // expected text below lists the two messages in that order.
    EXPECT_EQ(open.raw_digest(), "");
    EXPECT_EQ(open.hex_digest(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n");
    // The refused reads must leave the running state intact, so finalizing now still gives the
    // digest of "abc".
    open.finalize();
    EXPECT_EQ(open.hex_digest(), abcDigest);
}

TEST(SmtpDigestTest, HmacMd5MatchesRfc2202)
{
    struct Case {
        std::string key, data, digest;
    };
    // The 80-byte keys exceed MD5's 64-byte block, so HMAC first replaces them with their 16-byte
    // digest; the shorter keys are only padded with zeros.
    const Case cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13"
                     "\x14\x15\x16\x17\x18\x19"),
         std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexText(hmacMd5(c.key, c.data)), c.digest) << c.data;
}

TEST(SmtpDigestTest, HmacMd5MatchesOpensslForKeysAroundTheBlockSize)
{
    ASSERT_TRUE(toolAvailable("openssl")) << missingTool("openssl");
    for (const std::size_t keyLength : {0u, 1u, 63u, 64u, 65u, 200u}) {
        const std::string key = digestTestBytes(keyLength, unsigned(keyLength) + 7);
        // The message is never empty: lengths run from 1 for the empty key to 601 for the 200-byte
        // key. Its seed differs from the key's, so the two do not start with the same bytes.
        const std::string message = digestTestBytes(keyLength * 3 + 1, unsigned(keyLength) + 9);
        // An empty key cannot be written as hexkey: the key option then
        // takes the empty text.
        const std::string keyOption =
            key.empty() ? "-hmac ''" : "-mac HMAC -macopt hexkey:" + hexText(key);
        // Passing the key as hex keeps NUL and shell characters out of the command line, while the
        // message goes in as raw input. The -r option puts the digest first, where firstWord
        // expects it.
        const auto oracle = runCommand("openssl dgst -md5 -r " + keyOption, message);
        ASSERT_TRUE(oracle.ok()) << oracle.output;
        EXPECT_EQ(hexText(hmacMd5(key, message)), firstWord(oracle.output)) << keyLength << "-byte key";
    }
}

TEST(SmtpDigestTest, CramMd5AnswersRfc2195AndHashesPasswordsOver64Bytes)
{
    EXPECT_EQ(cramMd5Answer("tim", "tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
              "tim b913a602c7eda7a495b4e6e7334d3890");
    // The same exchange in its base64 form: the challenge is decoded, answered, and the whole
    // "user digest" text is encoded again.
    EXPECT_EQ(base64Encode(cramMd5Answer("tim", "tanstaaftanstaaf",
                                         base64Decode("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+"))),
              "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");

    ASSERT_TRUE(toolAvailable("openssl")) << missingTool("openssl");
    const std::string password(70, 'p');
    const std::string challenge = "<12345.6789@mail.example>";
    const auto oracle = runCommand("openssl dgst -md5 -r -hmac " + shellQuoted(password), challenge);
    ASSERT_TRUE(oracle.ok()) << oracle.output;
    EXPECT_EQ(cramMd5Answer("user", password, challenge), "user " + firstWord(oracle.output));
}

TEST(SmtpDigestTest, DigestMd5ResponseMatchesRfc2831Example)
{
    DigestChallenge challenge;
    ASSERT_TRUE(parseDigestChallenge(
        "realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\",algorithm=md5-sess,charset=utf-8",
        challenge));
    EXPECT_EQ(challenge.realm, "elwood.innosoft.com");
    EXPECT_EQ(challenge.nonce, "OA6MG9tEQGm2hh");
    // The published example is for IMAP, so the response function is called directly with that
    // digest-uri. digestMd5Answer builds its own as "smtp/" plus the host.
    EXPECT_EQ(digestMd5Response("chris", "secret", challenge, "OA6MHXh6VqTrRk", "imap/elwood.innosoft.com"),
              "d388dad90d4bbd760a152321f2143af7");
    // The expected text calls digestMd5Response itself, so this checks the order, quoting and
    // digest-uri of the answer; the hash is pinned by the fixed value above.
    EXPECT_EQ(digestMd5Answer("chris", "secret", challenge, "OA6MHXh6VqTrRk", "192.0.2.7"),
              "charset=utf-8,username=\"chris\",realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\","
              "nc=00000001,cnonce=\"OA6MHXh6VqTrRk\",digest-uri=\"smtp/192.0.2.7\",response=" +
                  digestMd5Response("chris", "secret", challenge, "OA6MHXh6VqTrRk", "smtp/192.0.2.7") +
                  ",qop=auth");
}

TEST(SmtpDigestTest, DigestMd5AnswerWithoutRealmMatchesHashlib)
{
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    // The fields are nonce, then realm. An empty realm drops the realm directive from the answer
    // but still counts in the hash as an empty field, hence the two colons in "user::pass word".
    const DigestChallenge challenge{"abc123", ""};
    const std::string answer = digestMd5Answer("user", "pass word", challenge, "5f3a", "127.0.0.1");
    // RFC 2831's formula, written once more in Python.
    const auto oracle = runCommand(systemPython() + " -c " + shellQuoted(R"(
from hashlib import md5
h = lambda b: md5(b).hexdigest().encode()
a1 = md5(b'user::pass word').digest() + b':abc123:5f3a'
print(md5(h(a1) + b':abc123:00000001:5f3a:auth:' + h(b'AUTHENTICATE:smtp/127.0.0.1')).hexdigest())
)"));
    ASSERT_TRUE(oracle.ok()) << oracle.output;
    EXPECT_EQ(answer, "charset=utf-8,username=\"user\",nonce=\"abc123\",nc=00000001,cnonce=\"5f3a\","
                      "digest-uri=\"smtp/127.0.0.1\",response=" +
                          firstWord(oracle.output) + ",qop=auth");
}

TEST(SmtpDigestTest, DigestChallengeParsing)
{
    struct Case {
        const char* challenge;
        bool ok;
        const char* nonce;
        const char* realm;
    };
    // A challenge passes only with a quoted, closed nonce; the quotes may be empty. The realm is
    // optional, yet an unclosed one refuses the whole challenge even after a good nonce, as the n6
    // case shows.
    const Case cases[] = {
        {"nonce=\"n1\",qop=\"auth\"", true, "n1", ""},
        {"qop=\"auth\", realm=\"r\", nonce=\"n2\"", true, "n2", "r"},
        {"nonce=\"\",realm=\"\"", true, "", ""},
        // "nonce" inside another directive's name or value is not the nonce.
        {"cnonce=\"c\",nonce=\"n3\"", true, "n3", ""},
        {"realm=\"nonce.example\",nonce=\"n4\"", true, "n4", "nonce.example"},
        {"qop=\"auth\"", false, "", ""},
        {"nonce=\"n5", false, "", ""},
        {"nonce=\"n6\",realm=\"r", false, "", ""},
        {"nonce=n7,qop=auth", false, "", ""},
        {"nonce", false, "", ""},
        {"nonce=", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        // Both fields start filled, so an accepted challenge without a realm must actively clear
        // it, and a refused one must not store a nonce it had already read.
        DigestChallenge parsed{"before", "before"};
        ASSERT_EQ(parseDigestChallenge(c.challenge, parsed), c.ok) << c.challenge;
        if (c.ok) {
            EXPECT_EQ(parsed.nonce, c.nonce) << c.challenge;
            EXPECT_EQ(parsed.realm, c.realm) << c.challenge;
        } else {
            EXPECT_EQ(parsed.nonce, "before") << c.challenge << ": a refused challenge leaves the result";
        }
    }
}

TEST(SmtpDigestTest, Base64MatchesTheBase64ToolBothWays)
{
    ASSERT_TRUE(toolAvailable("base64")) << missingTool("base64");
    // Lengths 0 to 5 cover each remainder modulo 3, and so no fill, one and two fill characters.
    for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 54u, 200u}) {
        const std::string bytes = digestTestBytes(length, unsigned(length) + 100);
        // Without -w0 the tool wraps at 76 characters. The 200 bytes encode to 268, so line breaks
        // would spoil the comparison and end the decoding early.
        const auto oracle = runCommand("base64 -w0", bytes);
        ASSERT_TRUE(oracle.ok());
        EXPECT_EQ(base64Encode(bytes), oracle.output) << length << " bytes";
        EXPECT_EQ(base64Decode(oracle.output), bytes) << length << " bytes";
    }
}

TEST(SmtpDigestTest, Base64DecodingStopsAtFillOrForeignCharacters)
{
    // Four characters carry three bytes. Two left over hold 12 bits, enough for one byte, as in
    // "Zm9vYg"; a single one holds 6 bits and yields nothing. Bytes decoded before the stopping
    // character are kept.
    const std::pair<const char*, std::string> cases[] = {
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYg==Zm9v", "foob"},   // data after the fill is not read
        {"Zm9v\r\nYmFy", "foo"},    // a line break ends the data
        {"Zm9vYg", "foob"},         // a short last group gives what it holds
        {"Zm9vY", "foo"},           // one character alone holds no byte
        {"Zm9v-_", "foo"},          // the URL-safe alphabet is foreign
        {"", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(base64Decode(text), bytes) << text;
}

} // namespace
} // namespace vantorel::webkit
