#pragma once
// The encodings and digests the SMTP client needs for its authentication
// exchanges: base64 (RFC 4648, no line breaks), MD5 (RFC 1321), HMAC-MD5
// (RFC 2104), and the answers of CRAM-MD5 (RFC 2195) and DIGEST-MD5
// (RFC 2831, the "auth" quality of protection only).
//
// Pure functions and a value class; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantorel::webkit {

// The standard alphabet with "=" as fill character and no line breaks.
std::string base64Encode(const unsigned char* bytes, std::size_t length);
std::string base64Encode(const std::string& bytes);

// Decodes until the first "=" or the first character outside the alphabet;
// a trailing group of fewer than four characters yields the bytes it holds.
std::string base64Decode(const std::string& text);

// An MD5 digest fed piece by piece. Using it out of order (update or
// finalize after finalize, a digest before finalize) is a caller error: it
// writes one line on standard error, changes nothing and, for the digest
// getters, returns an empty result.
class MD5 {
public:
    MD5();
    explicit MD5(const std::string& bytes); // update + finalize

    void update(const unsigned char* bytes, std::size_t length);
    void update(const std::string& bytes);
    void finalize();

    // 16 raw bytes, or empty before finalize.
    std::string raw_digest() const;
    // 32 lower-case hex digits, or empty before finalize.
    std::string hex_digest() const;

private:
    void transform(const unsigned char block[64]);

    uint32_t state_[4];
    uint64_t bitCount_ = 0;
    unsigned char buffer_[64];
    unsigned char digest_[16];
    bool finalized_ = false;
};

// HMAC-MD5 of the message under the key, as 16 raw bytes. A key longer than
// 64 bytes is replaced by its MD5 digest first.
std::string hmacMd5(const std::string& key, const std::string& message);

// 32 lower-case hex digits of the bytes.
std::string hexText(const std::string& bytes);

// The CRAM-MD5 answer line before base64: login, a blank, and the hex
// HMAC-MD5 of the decoded challenge under the password.
std::string cramMd5Answer(const std::string& login, const std::string& password,
                          const std::string& challenge);

// The parts of a DIGEST-MD5 challenge the answer needs.
struct DigestChallenge {
    std::string nonce;
    std::string realm; // empty when the challenge names none
};

// Reads nonce and realm from a decoded challenge: the text after the first
// "nonce" plus two characters up to the next double quote, realm likewise.
// False when the nonce is missing or a closing quote is missing.
bool parseDigestChallenge(const std::string& challenge, DigestChallenge& out);

// The DIGEST-MD5 answer before base64, for the given client nonce and the
// server's dotted IPv4 address (digest-uri "smtp/<address>"), nc 00000001
// and qop auth. The fields stand in the order charset, username, realm (only
// when not empty), nonce, nc, cnonce, digest-uri, response, qop.
std::string digestMd5Answer(const std::string& login, const std::string& password,
                            const DigestChallenge& challenge, const std::string& cnonce,
                            const std::string& serverAddress);

// The response value alone (32 lower-case hex digits), for checking against
// worked examples.
std::string digestMd5Response(const std::string& login, const std::string& password,
                              const DigestChallenge& challenge, const std::string& cnonce,
                              const std::string& digestUri);

} // namespace vantorel::webkit
