/*
 * Splits option text into named options and plain arguments once, in the constructor, and answers
 * lookups from the result. Each token goes from parse through unquoted to addToken, which puts it
 * in the argument list or, through setOption, into the hash table as a heap-allocated Entry. The
 * table holds untyped pointers, so this class deletes the entries that are refused, replaced or
 * left at destruction. The typed getters parse the stored text on each call.
 */
#include "toolkit/OptionSet.h"

#include "toolkit/NumberText.h"

#include <climits>
#include <cstring>

namespace vantorel::toolkit {

namespace {

bool isAsciiSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isAsciiSpace(s[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// Trims and removes one pair of matching surrounding quotes.
std::string unquoted(const std::string& s) {
    std::string t = trimmed(s);
    // The length test keeps a lone quote, which is both first and last character, as text. Spaces
    // inside the removed pair stay.
    if (t.size() >= 2 && isQuote(t.front()) && t.back() == t.front())
        return t.substr(1, t.size() - 2);
    return t;
}

bool equalsNoCase(const String& s, const char* word) { return compareNoCase(s.c_str(), word) == 0; }

const OptionSet::Entry* entryOf(const void* p) { return static_cast<const OptionSet::Entry*>(p); }

int equalNames(const void* a, const void* b) { return entryOf(a)->name.compare(entryOf(b)->name); }

uint32_t hashName(const void* entry, uint32_t buckets) { return entryOf(entry)->name.hash() % buckets; }

} // namespace

bool parsePrefixedInteger(const char* text, bool allowSign, long long& value) {
    const char* p = text;
    bool negative = false;
    if (allowSign && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0' && p[1]) {
        // A single "0" has no further character and stays decimal; "010" is octal and gives 8.
        base = 8;
        ++p;
    }
    if (!*p)
        return false;
    unsigned long long magnitude = 0;
    for (; *p; ++p) {
        int digit = hexDigitValue(*p);
        if (digit < 0 || digit >= base)
            return false;
        // Tested before multiplying, since the product could wrap round and pass as a small
        // number.
        if (magnitude > (ULLONG_MAX - unsigned(digit)) / unsigned(base))
            return false;
        magnitude = magnitude * unsigned(base) + unsigned(digit);
    }
    // The negative range reaches one further, to a magnitude of 2^63; negating in unsigned
    // arithmetic avoids signed overflow for -9223372036854775808.
    if (magnitude > (negative ? 1ull + LLONG_MAX : (unsigned long long)LLONG_MAX))
        return false;
    value = negative ? (long long)(0 - magnitude) : (long long)magnitude;
    return true;
}

OptionSet::OptionSet(const String& text) : arguments_(-1, 8), options_(&equalNames, &hashName, 2.5), text_(text) {
    parse(text.toStdString());
}

OptionSet::~OptionSet() {
    options_.forEachEntry([](void* entry) { delete static_cast<Entry*>(entry); });
}

// A token ends at the next space outside quotes; a quote that is never
// closed runs to the end of the text.
void OptionSet::parse(const std::string& text) {
    const std::string s = trimmed(text);
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = pos;
        while (end < s.size() && s[end] != ' ') {
            if (isQuote(s[end])) {
                // Jumping past the closing quote keeps --title='two words' one token although it
                // holds a space.
                size_t close = s.find(s[end], end + 1);
                end = close == std::string::npos ? s.size() : close + 1;
            } else {
                ++end;
            }
        }
        if (end > pos)
            addToken(unquoted(s.substr(pos, end - pos)));
        pos = end + 1;
    }
}

void OptionSet::addToken(std::string token) {
    bool plain = token.compare(0, 3, "-0x") == 0 || token.compare(0, 3, "-0X") == 0 || token.empty() ||
                 token[0] != '-';
    if (!plain) {
        size_t nameStart = token.find_first_not_of('-');
        std::string rest = nameStart == std::string::npos ? std::string() : token.substr(nameStart);
        // A token of dashes alone has no name and falls through to become a plain argument.
        if (!rest.empty()) {
            // The first separator decides, so -a=b:c has the value b:c.
            size_t split = rest.find_first_of("=:");
            if (split == std::string::npos)
                setOption(unquoted(rest), std::string());
            else
                setOption(unquoted(rest.substr(0, split)), unquoted(rest.substr(split + 1)));
            return;
        }
    }
    // Plain arguments lose one "--" and then one "-", so -0x10 is 0x10.
    if (token.compare(0, 2, "--") == 0)
        token.erase(0, 2);
    if (token.compare(0, 1, "-") == 0)
        token.erase(0, 1);
    arguments_.add(String(token));
}

void OptionSet::setOption(const std::string& name, const std::string& value) {
    Entry* entry = new Entry{String(name), String(value)};
    void* previous = nullptr;
    // A repeated name replaces the earlier entry, which comes back in previous: -pg=1 -pg=2 leaves
    // 2.
    if (!options_.put(entry, &previous)) {
        delete entry;
        return;
    }
    delete static_cast<Entry*>(previous);
}

const String* OptionSet::find(const String& name) const {
    Entry probe{name, String()};
    void* found = nullptr;
    // The probe's value is not looked at, as hashName and equalNames use the name alone. The
    // returned pointer stays valid for the life of this object, because options are set only
    // during construction.
    return options_.find(&probe, found) ? &static_cast<Entry*>(found)->value : nullptr;
}

bool OptionSet::getBool(const String& name, bool defaultValue) const {
    const String* value = find(name);
    if (!value)
        return defaultValue;
    if (value->isEmpty())
        return true;
    if (equalsNoCase(*value, "true") || equalsNoCase(*value, "yes"))
        return true;
    if (equalsNoCase(*value, "false") || equalsNoCase(*value, "no"))
        return false;
    long long number = 0;
    // "0x0" gives false and "-1" gives true.
    return parsePrefixedInteger(value->c_str(), true, number) ? number != 0 : defaultValue;
}

int OptionSet::mapframeIndex() const {
    const String* value = find("mf");
    long long number = 0;
    // A bare -mf has an empty value, which holds no number, so it gives -1 just as an absent one
    // does.
    if (!value || !parsePrefixedInteger(value->c_str(), true, number) || number < INT_MIN || number > INT_MAX)
        return -1;
    return int(number);
}

uint32_t OptionSet::pageIndex() const {
    const String* value = find("pg");
    long long number = 0;
    // Signs are refused, so both -pg=-1 and -pg=+2 give 0.
    if (!value || !parsePrefixedInteger(value->c_str(), false, number) || number > UINT32_MAX)
        return 0;
    return uint32_t(number);
}

} // namespace vantorel::toolkit
