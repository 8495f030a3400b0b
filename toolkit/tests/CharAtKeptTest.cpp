// Characters that String::charAt and Utf8Seq::charAt return for a table of
// texts and orders of access, kept as the walk gave them before its speed
// work: in order, at random after an in-order walk, interleaved through two
// copies that share one representation, after an append, and out of range.

#include "toolkit/String.h"
#include "toolkit/UtfSeq.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

void appendKeptCode(uint32_t cp, std::string& out) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X ", cp);
    out += buffer;
}

// Indices in order (two past the end), then pseudo-random ones up to four
// past the end, then in order again from the middle.
std::vector<uint32_t> keptOrder(uint32_t length) {
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < length + 2; ++i)
        order.push_back(i);
    uint32_t state = 12345;
    for (int k = 0; k < 24; ++k) {
        state = state * 1103515245u + 12345u;
        order.push_back((state >> 16) % (length + 4));
    }
    for (uint32_t i = length / 2; i < length + 1; ++i)
        order.push_back(i);
    return order;
}

std::string keptWalk(const String& text) {
    std::string out;
    for (uint32_t i : keptOrder(text.length()))
        appendKeptCode(text.charAt(i), out);
    // Two copies sharing the representation, walked in turn.
    const String copy(text);
    out += "| ";
    for (uint32_t i = 0; i < text.length() + 1; ++i) {
        appendKeptCode(text.charAt(i), out);
        appendKeptCode(copy.charAt(text.length() - i), out);
    }
    // Walked part-way, then grown: the walk goes on over the new characters.
    String grown(text);
    for (uint32_t i = 0; i < grown.length() / 2; ++i)
        grown.charAt(i);
    grown += "\xC3\xA9x";
    out += "| ";
    for (uint32_t i = grown.length() / 2; i < grown.length() + 1; ++i)
        appendKeptCode(grown.charAt(i), out);
    return out;
}

// The same bytes in a sequence without terminator, as the walk sees them.
std::string keptSeqWalk(const std::string& bytes) {
    Utf8Seq seq;
    seq.assignBytes(bytes.data(), uint32_t(bytes.size()));
    std::string out = std::to_string(seq.charCount()) + ": ";
    for (uint32_t i : keptOrder(uint32_t(seq.charCount())))
        appendKeptCode(seq.charAt(i), out);
    return out;
}

struct KeptText {
    std::string bytes;
    const char* walk;
    const char* seqWalk;
};

const KeptText kKeptTexts[] = {
    {"",
     "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 | 0 0 | 78 0 ",
     "0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "},
    {"plain ASCII text",
     "70 6C 61 69 6E 20 41 53 43 49 49 20 74 65 78 74 0 0 0 0 20 0 74 20 49 49 49 49 74 53 0 53 74 43 6C 70 6C 6E 0 20 20 0 43 49 49 20 74 65 78 74 0 | 70 0 6C 74 61 78 69 65 6E 74 20 20 41 49 53 49 43 43 49 53 49 41 20 20 74 6E 65 69 78 61 74 6C 0 70 | 49 49 20 74 65 78 74 E9 78 0 ",
     "16: 70 6C 61 69 6E 20 41 53 43 49 49 20 74 65 78 74 0 0 0 0 20 0 74 20 49 49 49 49 74 53 0 53 74 43 6C 70 6C 6E 0 20 20 0 43 49 49 20 74 65 78 74 0 "},
    // two-byte
    {"Gr\xC3\xBC\xC3\x9F" "e \xC3\xB1\xC3\xA9",
     "47 72 FC DF 65 20 F1 E9 0 0 0 47 0 F1 DF 72 0 0 0 20 65 DF FC DF DF 65 0 65 0 0 DF 72 0 0 65 20 F1 E9 0 | 47 0 72 E9 FC F1 DF 20 65 65 20 DF F1 FC E9 72 0 47 | 20 F1 E9 E9 78 0 ",
     "8: 47 72 FC DF 65 20 F1 E9 0 0 0 47 0 F1 DF 72 0 0 0 20 65 DF FC DF DF 65 0 65 0 0 DF 72 0 0 65 20 F1 E9 0 "},
    // three-byte
    {"\xE5\x8C\x97\xE4\xBA\xAC\xE2\x82\xAC\xE2\x80\xB2",
     "5317 4EAC 20AC 2032 0 0 0 0 0 20AC 0 0 0 20AC 20AC 0 0 2032 0 0 2032 5317 4EAC 0 0 5317 0 4EAC 0 5317 20AC 2032 0 | 5317 0 4EAC 2032 20AC 20AC 2032 4EAC 0 5317 | 2032 E9 78 0 ",
     "4: 5317 4EAC 20AC 2032 0 0 0 0 0 20AC 0 0 0 20AC 20AC 0 0 2032 0 0 2032 5317 4EAC 0 0 5317 0 4EAC 0 5317 20AC 2032 0 "},
    // four-byte
    {"\xF0\x9D\x84\x9E\xF0\x90\x8D\x88\xF0\x9F\x98\x80",
     "1D11E 10348 1F600 0 0 1D11E 1D11E 0 0 1F600 10348 1F600 0 0 0 0 0 1D11E 0 0 1D11E 0 1F600 1D11E 10348 1F600 1D11E 1D11E 10348 10348 1F600 0 | 1D11E 0 10348 1F600 1F600 10348 0 1D11E | 1F600 E9 78 0 ",
     "3: 1D11E 10348 1F600 0 0 1D11E 1D11E 0 0 1F600 10348 1F600 0 0 0 0 0 1D11E 0 0 1D11E 0 1F600 1D11E 10348 1F600 1D11E 1D11E 10348 10348 1F600 0 "},
    // mixed
    {"Z\xC3\xBCrich \xE5\x8C\x97 47\xC2\xB0" "22\xE2\x80\xB2N \xF0\x9F\x98\x80 x",
     "5A FC 72 69 63 68 20 5317 20 34 37 B0 32 32 2032 4E 20 1F600 20 78 0 0 0 32 0 20 4E 32 0 37 37 68 63 69 2032 4E 69 20 34 63 0 20 4E FC 0 20 37 B0 32 32 2032 4E 20 1F600 20 78 0 | 5A 0 FC 78 72 20 69 1F600 63 20 68 4E 20 2032 5317 32 20 32 34 B0 37 37 B0 34 32 20 32 5317 2032 20 4E 68 20 63 1F600 69 20 72 78 FC 0 5A | B0 32 32 2032 4E 20 1F600 20 78 E9 78 0 ",
     "20: 5A FC 72 69 63 68 20 5317 20 34 37 B0 32 32 2032 4E 20 1F600 20 78 0 0 0 32 0 20 4E 32 0 37 37 68 63 69 2032 4E 69 20 34 63 0 20 4E FC 0 20 37 B0 32 32 2032 4E 20 1F600 20 78 0 "},
    // a stray byte
    {"ab\xFF" "cd\xC3\xA9",
     "61 62 0 62 62 61 0 61 61 0 61 61 0 0 0 0 0 61 0 62 61 62 0 0 61 62 62 61 62 | 61 62 62 61 | 61 62 ",
     "2: 61 62 0 0 0 61 0 61 0 62 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 62 0 0 62 0 "},
    // cut short
    {"ab\xC3\xA9\xE2\x82",
     "61 62 E9 0 E9 61 0 61 0 62 0 0 0 0 0 0 E9 0 0 0 0 0 0 E9 0 62 0 E9 62 E9 | 61 E9 62 62 E9 61 | 62 E9 ",
     "3: 61 62 E9 0 0 61 61 0 0 E9 62 E9 0 0 0 0 0 61 0 0 61 0 E9 61 62 E9 61 61 62 62 E9 0 "},
    // a surrogate
    {"\xC3\xA9\xED\xA0\x80z",
     "E9 0 E9 E9 0 0 0 0 0 0 0 0 E9 0 0 0 0 E9 0 E9 0 E9 0 0 0 E9 E9 | E9 E9 | E9 ",
     "1: E9 0 0 0 0 E9 0 E9 E9 0 E9 E9 0 0 0 0 0 E9 0 0 E9 0 0 0 E9 0 0 E9 0 "},
};

TEST(CharAtKept, WalksGiveTheSameCharacters) {
    for (const KeptText& text : kKeptTexts) {
        const String string(text.bytes);
        EXPECT_EQ(keptWalk(string), text.walk) << "text " << text.bytes;
        EXPECT_EQ(keptSeqWalk(text.bytes), text.seqWalk) << "text " << text.bytes;
    }
}

} // namespace
