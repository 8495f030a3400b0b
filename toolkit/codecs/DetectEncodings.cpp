// detectEncodings: one pass over a text through five byte-driven state
// machines, each a table of next states indexed by state and byte; a
// negative next state means the text cannot be in that form.

#include "toolkit/codecs/Codec.h"

#include <array>

namespace vantorel::toolkit {

namespace {

constexpr int kStates = 4;
constexpr int8_t kFail = -1;

struct Machine {
    unsigned bit;
    int8_t next[kStates][256];
};

// Sets next[state][first..last] = to.
void route(Machine& m, int state, int first, int last, int to) {
    for (int b = first; b <= last; ++b)
        m.next[state][b] = int8_t(to);
}

Machine emptyMachine(unsigned bit) {
    Machine m{bit, {}};
    for (auto& row : m.next)
        for (auto& cell : row)
            cell = kFail;
    return m;
}

// UTF-8 structure: a lead byte announces 0 to 3 continuation bytes 80-BF.
Machine utf8Machine() {
    Machine m = emptyMachine(2);
    route(m, 0, 0x00, 0x7F, 0);
    route(m, 0, 0xC0, 0xDF, 1);
    route(m, 0, 0xE0, 0xEF, 2);
    route(m, 0, 0xF0, 0xF7, 3);
    for (int s = 1; s < 4; ++s)
        route(m, s, 0x80, 0xBF, s - 1);
    return m;
}

// Shift_JIS: single bytes 00-7F and A1-DF; lead 81-9F or E0-FC, trail 40-7E
// or 80-FC.
Machine shiftJisMachine() {
    Machine m = emptyMachine(3);
    route(m, 0, 0x00, 0x7F, 0);
    route(m, 0, 0xA1, 0xDF, 0);
    route(m, 0, 0x81, 0x9F, 1);
    route(m, 0, 0xE0, 0xFC, 1);
    route(m, 1, 0x40, 0x7E, 0);
    route(m, 1, 0x80, 0xFC, 0);
    return m;
}

// EUC (Japanese, Korean, Chinese): pairs of A1-FE, 8E plus one such byte,
// 8F plus two.
Machine eucMachine() {
    Machine m = emptyMachine(4);
    route(m, 0, 0x00, 0x7F, 0);
    route(m, 0, 0xA1, 0xFE, 1);
    route(m, 0, 0x8E, 0x8E, 1);
    route(m, 0, 0x8F, 0x8F, 2);
    route(m, 1, 0xA1, 0xFE, 0);
    route(m, 2, 0xA1, 0xFE, 1);
    return m;
}

// Big5: lead 81-FE, trail 40-7E or A1-FE.
Machine big5Machine() {
    Machine m = emptyMachine(5);
    route(m, 0, 0x00, 0x7F, 0);
    route(m, 0, 0x81, 0xFE, 1);
    route(m, 1, 0x40, 0x7E, 0);
    route(m, 1, 0xA1, 0xFE, 0);
    return m;
}

// GB18030: two bytes (81-FE, 40-7E or 80-FE) or four (81-FE, 30-39, 81-FE,
// 30-39).
Machine gb18030Machine() {
    Machine m = emptyMachine(6);
    route(m, 0, 0x00, 0x7F, 0);
    route(m, 0, 0x81, 0xFE, 1);
    route(m, 1, 0x40, 0x7E, 0);
    route(m, 1, 0x80, 0xFE, 0);
    route(m, 1, 0x30, 0x39, 2);
    route(m, 2, 0x81, 0xFE, 3);
    route(m, 3, 0x30, 0x39, 0);
    return m;
}

const std::array<Machine, 5>& machines() {
    static const std::array<Machine, 5> all = {utf8Machine(), shiftJisMachine(), eucMachine(), big5Machine(),
                                               gb18030Machine()};
    return all;
}

} // namespace

unsigned detectEncodings(const char* text) {
    unsigned mask = 127;
    if (!text || !*text)
        return mask;
    const auto& all = machines();
    int states[5] = {0, 0, 0, 0, 0};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80)
            mask &= ~1u;
        for (size_t i = 0; i < all.size(); ++i) {
            if (states[i] < 0)
                continue;
            states[i] = all[i].next[states[i]][*p];
            if (states[i] < 0)
                mask &= ~(1u << all[i].bit);
        }
    }
    // A text that ends inside a sequence does not match either.
    for (size_t i = 0; i < all.size(); ++i)
        if (states[i] > 0)
            mask &= ~(1u << all[i].bit);
    return mask;
}

} // namespace vantorel::toolkit
