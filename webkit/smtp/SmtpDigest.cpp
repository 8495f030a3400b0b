/*
 * Turns a login, a password and a server's challenge into the text that answers it, together with
 * the encodings and hashes this takes. For DIGEST-MD5, parseDigestChallenge fills a
 * DigestChallenge, digestMd5Answer writes the fields and digestMd5Response computes the value that
 * ties them together. The CRAM-MD5 answer goes through hmacMd5 and hexText. Both rest on the MD5
 * class, which is fed with update, closed once with finalize and only then read; its string
 * constructor does the first two steps. Neither answer function applies base64 to its result.
 */
#include "webkit/smtp/SmtpDigest.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace vantorel::webkit {

namespace {

// The position of a character is its 6-bit value. digestBase64Value is the inverse mapping, so the
// two must change together.
const char kDigestBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1 outside the alphabet.
int digestBase64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// RFC 1321 round functions and per-step shifts and sines.
inline uint32_t md5Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The shifts lie between 4 and 23, so md5Rotate never shifts a 32-bit value by 0 or 32 bits; a
// shift by 32 would be undefined.
const int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// Finds a directive "key=" of a DIGEST-MD5 challenge: the key must start the
// challenge or follow a comma or white space, so that "nonce" inside
// "cnonce" or inside another directive's quoted value is not taken.
std::string::size_type findDigestDirective(const std::string& challenge, const std::string& key)
{
    std::string::size_type from = 0;
    while (true) {
        const auto at = challenge.find(key, from);
        if (at == std::string::npos)
            return at;
        // Testing for position 0 first keeps challenge[at - 1] from reading before the start of
        // the string.
        const bool startsDirective = at == 0 || challenge[at - 1] == ',' ||
                                     challenge[at - 1] == ' ' || challenge[at - 1] == '\t';
        const auto after = at + key.size();
        if (startsDirective && after < challenge.size() && challenge[after] == '=')
            return at;
        // Going on one character later skips only the rejected hit. In cnonce="a",nonce="b" the
        // hit at 1 follows a "c" and is passed over, and the search from 2 finds the directive
        // after the comma.
        from = at + 1;
    }
}

// Reads the quoted value of a directive found at `at`. False when the value
// does not open with a double quote or has no closing one.
bool readDigestQuoted(const std::string& challenge, std::string::size_type at,
                      const std::string& key, std::string& value)
{
    // The extra 1 steps over the "=" that findDigestDirective has already checked. For nonce="ab"
    // at position 0, open is 6 and close is 9, so the value is the 2 characters from position 7.
    const auto open = at + key.size() + 1;
    if (open >= challenge.size() || challenge[open] != '"')
        return false;
    const auto close = challenge.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    value = challenge.substr(open + 1, close - open - 1);
    return true;
}

} // namespace

std::string base64Encode(const unsigned char* bytes, std::size_t length)
{
    std::string text;
    // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += kDigestBase64Alphabet[(group >> 18) & 63];
        text += kDigestBase64Alphabet[(group >> 12) & 63];
        text += kDigestBase64Alphabet[(group >> 6) & 63];
        text += kDigestBase64Alphabet[group & 63];
    }
    const std::size_t rest = length - i;
    // One or two bytes are left, and the missing ones count as zero bits. The single byte 0x4D
    // makes the group 0x4D0000, whose top two 6-bit values are 19 and 16, giving "TQ==".
    if (rest > 0) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (rest == 2)
            group |= uint32_t(bytes[i + 1]) << 8;
        text += kDigestBase64Alphabet[(group >> 18) & 63];
        text += kDigestBase64Alphabet[(group >> 12) & 63];
        text += rest == 2 ? kDigestBase64Alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string base64Encode(const std::string& bytes)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    // Old bits simply shift out at the top of this unsigned value; at most 12 of the low bits are
    // still needed. For "TQ==", 19 and 16 make 12 bits, the upper 8 give the byte 0x4D, and the 4
    // bits left over are dropped.
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const int value = digestBase64Value(c);
        if (value < 0)
            break; // "=" or a character outside the alphabet ends the data
        bits = (bits << 6) | uint32_t(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += char((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

MD5::MD5()
    : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}
{
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(digest_, 0, sizeof digest_);
}

MD5::MD5(const std::string& bytes)
    : MD5()
{
    update(bytes);
    finalize();
}

void MD5::update(const unsigned char* bytes, std::size_t length)
{
    if (finalized_) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    // The fill level of buffer_ is not stored but derived from the bit count, so it must be read
    // before the new length is added. After 70 bytes the count is 560 and the level is 6.
    std::size_t filled = std::size_t(bitCount_ / 8 % 64);
    bitCount_ += uint64_t(length) * 8;
    std::size_t i = 0;
    if (filled > 0) {
        const std::size_t take = std::min(length, 64 - filled);
        std::memcpy(buffer_ + filled, bytes, take);
        i = take;
        filled += take;
        // A block that is still short waits in buffer_ for the next call; transforming it now
        // would hash stale bytes.
        if (filled < 64)
            return;
        transform(buffer_);
    }
    for (; i + 64 <= length; i += 64)
        transform(bytes + i);
    // buffer_ holds nothing pending at this point, so the remainder of at most 63 bytes goes to
    // its start.
    if (i < length)
        std::memcpy(buffer_, bytes + i, length - i);
}

void MD5::update(const std::string& bytes)
{
    update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void MD5::finalize()
{
    if (finalized_) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    // The length must be taken before the padding, because update also counts the padding bytes
    // into bitCount_.
    const uint64_t messageBits = bitCount_;
    unsigned char tail[72] = {0x80};
    const std::size_t filled = std::size_t(messageBits / 8 % 64);
    // Pads until 8 bytes are free in the last block, always with at least the 0x80 byte. With 3
    // bytes filled the padding is 53, and 3 + 53 + 8 = 64. With 60 filled the length no longer
    // fits, so the padding is 60 and the total 128. The result is at most 64, within the size of
    // tail.
    const std::size_t padLength = filled < 56 ? 56 - filled : 120 - filled;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(messageBits >> (8 * i));
    update(tail, padLength);
    update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            digest_[4 * i + b] = static_cast<unsigned char>(state_[i] >> (8 * b));
    // Set only after the padding went through update, which refuses input once this flag is set.
    finalized_ = true;
}

std::string MD5::raw_digest() const
{
    if (!finalized_) {
        std::cerr << "MD5::raw_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest_), sizeof digest_);
}

std::string MD5::hex_digest() const
{
    if (!finalized_) {
        std::cerr << "MD5::hex_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return {};
    }
    return hexText(std::string(reinterpret_cast<const char*>(digest_), sizeof digest_));
}

void MD5::transform(const unsigned char block[64])
{
    uint32_t words[16];
    // The words are put together byte by byte, lowest byte first, so the result does not depend on
    // the byte order of the machine.
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) |
                   (uint32_t(block[4 * i + 2]) << 16) | (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int step = 0; step < 64; ++step) {
        uint32_t f;
        int word;
        // Each round of 16 steps reads every word once, in its own order: step 17 takes word (5 *
        // 17 + 1) % 16 = 6, and step 32 takes word (3 * 32 + 5) % 16 = 5.
        if (step < 16) {
            f = (b & c) | (~b & d);
            word = step;
        } else if (step < 32) {
            f = (d & b) | (~d & c);
            word = (5 * step + 1) % 16;
        } else if (step < 48) {
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
        }
        const uint32_t next = b + md5Rotate(a + f + kMd5Sine[step] + words[word], kMd5Shift[step]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the old state instead of replacing it chains this block to all blocks before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

std::string hmacMd5(const std::string& key, const std::string& message)
{
    // Either way the key ends up as exactly 64 bytes: a 65-byte key becomes its 16-byte digest
    // followed by 48 zero bytes.
    std::string block = key.size() > 64 ? MD5(key).raw_digest() : key;
    block.resize(64, '\0');
    std::string inner(64, '\0');
    std::string outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = char(block[i] ^ 0x36);
        outer[i] = char(block[i] ^ 0x5C);
    }
    // Both nested digests are joined as raw bytes; hex text here would give a different result.
    return MD5(outer + MD5(inner + message).raw_digest()).raw_digest();
}

// Gives two digits per byte for input of any length. The loop variable is unsigned so that a byte
// such as 0xA5 shifts to index 10 and not to a negative one.
std::string hexText(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string cramMd5Answer(const std::string& login, const std::string& password,
                          const std::string& challenge)
{
    return login + " " + hexText(hmacMd5(password, challenge));
}

bool parseDigestChallenge(const std::string& challenge, DigestChallenge& out)
{
    // Parsing into a local leaves the caller's object untouched on failure. A missing realm is
    // accepted and stays empty, but a realm without proper quotes fails the whole challenge.
    DigestChallenge parsed;
    const auto nonceAt = findDigestDirective(challenge, "nonce");
    if (nonceAt == std::string::npos || !readDigestQuoted(challenge, nonceAt, "nonce", parsed.nonce))
        return false;
    const auto realmAt = findDigestDirective(challenge, "realm");
    if (realmAt != std::string::npos && !readDigestQuoted(challenge, realmAt, "realm", parsed.realm))
        return false;
    out = parsed;
    return true;
}

std::string digestMd5Response(const std::string& login, const std::string& password,
                              const DigestChallenge& challenge, const std::string& cnonce,
                              const std::string& digestUri)
{
    // The inner digest goes in as 16 raw bytes, while the outer steps below use hex text. An empty
    // realm still leaves both colons in place.
    const std::string a1 = MD5(login + ":" + challenge.realm + ":" + password).raw_digest() + ":" +
                           challenge.nonce + ":" + cnonce;
    const std::string a2 = "AUTHENTICATE:" + digestUri;
    return MD5(MD5(a1).hex_digest() + ":" + challenge.nonce + ":00000001:" + cnonce + ":auth:" +
               MD5(a2).hex_digest())
        .hex_digest();
}

std::string digestMd5Answer(const std::string& login, const std::string& password,
                            const DigestChallenge& challenge, const std::string& cnonce,
                            const std::string& serverAddress)
{
    // The same URI goes into the field and into the hash. The server recomputes the response from
    // the fields it receives, so the nonce, the cnonce and the count 00000001 must also match
    // those in digestMd5Response.
    const std::string digestUri = "smtp/" + serverAddress;
    std::string answer = "charset=utf-8,username=\"" + login + "\"";
    if (!challenge.realm.empty())
        answer += ",realm=\"" + challenge.realm + "\"";
    answer += ",nonce=\"" + challenge.nonce + "\"";
    answer += ",nc=00000001";
    answer += ",cnonce=\"" + cnonce + "\"";
    answer += ",digest-uri=\"" + digestUri + "\"";
    answer += ",response=" + digestMd5Response(login, password, challenge, cnonce, digestUri);
    answer += ",qop=auth";
    return answer;
}

} // namespace vantorel::webkit
