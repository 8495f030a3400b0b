/*
 * Derives a short code from a text by hashing it and using the hash, six bits at a time, as
 * indexes into an alphabet.
 */
#include "pdfgeo/ScriptCheckCode.h"

#include <cstdint>

namespace vantorel::acrokit {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(sizeof kAlphabet == 65, "the alphabet holds 64 characters");

std::uint32_t fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // The cast gives bytes above 127 the same value whether char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

std::string scriptCheckCode(const std::string& text) {
    std::uint32_t hash = fnv1a(text);
    std::string code;
    for (std::size_t i = 0; i < kScriptCheckCodeLength; ++i) {
        // Five groups use up 30 of the 32 bits, so the sixth character has only two left and is
        // one of A to D.
        code += kAlphabet[hash & 0x3F];
        hash >>= 6;
    }
    return code;
}

} // namespace vantorel::acrokit
