// What a mail server sends the client's authentication: the bytes are taken
// as a base64 challenge and as an already decoded DIGEST-MD5 challenge. The
// decoder must give back what the encoder wrote, a parsed challenge must
// yield quote-free values and a well-formed answer, and the MIME encoders
// must keep their line and word limits on the same bytes, as must the header
// fields built from them as subject and display name, and an address taken
// as plain must hold nothing that could end its brackets or its command.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "webkit/smtp/MailHeader.h"
#include "webkit/smtp/MimeText.h"
#include "webkit/smtp/SmtpDigest.h"

#include <string>
#include <vector>

using namespace vantorel::webkit;
using vantorel::fuzz::require;
using vantorel::fuzz::requireSame;

namespace {

void checkDigestChallenge(const std::string& challenge)
{
    DigestChallenge parsed;
    if (!parseDigestChallenge(challenge, parsed))
        return;
    require(parsed.nonce.find('"') == std::string::npos && parsed.realm.find('"') == std::string::npos,
            "challenge values hold no double quote");
    const std::string answer = digestMd5Answer("user", "secret", parsed, "1a2b3c", "127.0.0.1");
    require(answer.rfind("charset=utf-8,username=\"user\"", 0) == 0, "answer starts with charset and user");
    require(answer.find(",nonce=\"" + parsed.nonce + "\",nc=00000001,") != std::string::npos,
            "answer carries the nonce");
    require(answer.size() > 9 && answer.compare(answer.size() - 9, 9, ",qop=auth") == 0, "answer ends with qop");
}

void checkMimeEncoders(const std::string& text)
{
    const std::string qp = quotedPrintableLine(text);
    std::size_t start = 0;
    while (true) {
        const auto end = qp.find("\r\n", start);
        const std::string line = qp.substr(start, end == std::string::npos ? std::string::npos : end - start);
        require(line.size() <= 76, "quoted-printable lines hold at most 76 characters");
        require(line.find_first_of("\r\n") == std::string::npos, "no bare line break in quoted-printable");
        if (end == std::string::npos)
            break;
        require(!line.empty() && line.back() == '=', "every inner break is a soft break");
        start = end + 2;
    }
    for (const unsigned char byte : qp)
        require(byte < 0x80, "quoted-printable output is ASCII");

    const std::string words = encodedWords(text);
    if (isAsciiText(text)) {
        requireSame(words, text, "ASCII header text stays as it is");
        return;
    }
    require(isAsciiText(words) && words.find_first_of("\r\n") == std::string::npos,
            "encoded words are ASCII on one line");
    std::string decoded;
    for (std::size_t at = 0; at < words.size();) {
        auto end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(at, end - at);
        require(word.size() <= 75 && word.rfind("=?UTF-8?B?", 0) == 0 && word.size() >= 12 &&
                    word.compare(word.size() - 2, 2, "?=") == 0,
                "each encoded word is well formed and at most 75 characters");
        decoded += base64Decode(word.substr(10, word.size() - 12));
        at = end + 1;
    }
    requireSame(decoded, text, "encoded words hold the text");
}

// The field's lines are within the limit, and joined again they give the
// field name and the pieces.
void checkHeaderField(const std::vector<std::string>& pieces)
{
    const std::string field = mailHeaderField("Subject", pieces);
    std::string joined;
    std::size_t start = 0;
    for (auto end = field.find("\r\n"); end != std::string::npos; end = field.find("\r\n", start)) {
        require(end - start <= kMailLineLimit, "no header line passes the line limit");
        require(start == 0 || (field[start] == ' ' || field[start] == '\t'), "a folded line starts with a blank");
        joined += field.substr(start, end - start);
        start = end + 2;
    }
    require(start == field.size(), "the field ends with CRLF");
    std::string expected = "Subject:";
    for (const std::string& piece : pieces)
        expected += piece;
    requireSame(joined, expected, "unfolding gives back the pieces");
}

void checkMailHeader(const std::string& text)
{
    // Texts with line breaks are refused before a header is built.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return;
    checkHeaderField(mailTextPieces(text));
    checkHeaderField(mailAddressListPieces({{text, "a@x.test"}, {text, "b@x.test"}}));
    if (isPlainMailAddress(text))
        require(text.size() <= kMailAddressLimit && text.find_first_of(" \t<>\"(),;\\") == std::string::npos,
                "a plain address holds no blank, bracket, quote or separator");
}

} // namespace

VANTOREL_FUZZ_TARGET(SmtpDigest) {
    const std::string text = vantorel::fuzz::asText(data, size);
    const std::string decoded = base64Decode(text);
    requireSame(base64Decode(base64Encode(decoded)), decoded, "base64 decodes what it encoded");
    require(decoded.size() <= text.size() * 3 / 4 + 1, "decoding never grows the data");

    checkDigestChallenge(text);
    checkDigestChallenge(decoded);
    checkMimeEncoders(text);
    checkMailHeader(text);
    (void)cramMd5Answer("user", text, decoded);
    return 0;
}
