/*
 * Converts a hive between its text form and a map of keys held in memory, and edits that map. The
 * keys lie flat in one ordered map under their folded full paths, so a key's descendants are the
 * neighbouring entries that start with its path and a separator. The root key, with the empty
 * path, is present from construction on, and parse and eraseTree keep it so. parse goes line by
 * line: a key line selects the current key and the value lines after it fill that key. serialize
 * does the reverse through formatValue and quote, whose escapes unquote undoes.
 */
#include "platform/RegistryHive.h"

#include <charconv>

namespace platform {

namespace {

// '\r' is included so that files with CRLF line ends parse; '\n' is not needed, as parse splits
// the text there.
const char kBlanks[] = " \t\r";

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// compare stops at the end of a shorter text, which then counts as unequal, so no length check is
// needed.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Returns -1 for a character that is no hex digit. Both cases are accepted, though appendHexByte
// writes lower case.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendHexByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Length of the well-formed UTF-8 sequence at pos (shortest form, no
// surrogates, at most U+10FFFF), or 0 when there is none.
size_t utf8SequenceLength(const std::string& text, size_t pos, uint32_t& codePoint) {
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byteAt(pos);
    size_t length;
    uint32_t smallest;
    // The lead byte gives the length, its share of the bits, and the smallest code point that
    // needs that length. E2 82 AC has length 3 and starts with 2; the next bytes make it 0x82 and
    // then 0x20AC.
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up can't start a sequence.
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byteAt(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // smallest rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Taking them would
    // let two byte sequences stand for one character, and converting back would not restore the
    // bytes.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Expects a valid code point and doesn't check it; utf16leToUtf8 has ruled out lone surrogates
// before the call. 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Least significant byte first. The unit must be below 0x10000; utf8ToUtf16le splits larger code
// points beforehand.
void appendUtf16Unit(std::string& out, uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// False for an odd length or an unpaired surrogate: such a payload has no UTF-8 form.
bool utf16leToUtf8(const std::string& bytes, std::string& out) {
    if (bytes.size() % 2 != 0)
        return false;
    auto unitAt = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    out.clear();
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        // A low surrogate met here has no high one before it, because a proper pair is consumed
        // whole below.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return false;
            uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each surrogate carries 10 bits of the code point less 0x10000. D83D DE00 gives 0x3D
            // << 10 = 0xF400 and 0x200, together 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low surrogate, in addition to the loop's own step.
            i += 2;
        }
        appendUtf8(out, unit);
    }
    return true;
}

bool utf8ToUtf16le(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint;
        size_t length = utf8SequenceLength(text, i, codePoint);
        // A hive file can hold such bytes in a u"..." text, either raw or through \x escapes.
        if (length == 0)
            return false;
        if (codePoint >= 0x10000) {
            // The reverse of the pairing in utf16leToUtf8: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            appendUtf16Unit(out, 0xD800 + ((codePoint - 0x10000) >> 10));
            appendUtf16Unit(out, 0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            appendUtf16Unit(out, codePoint);
        }
        i += length;
    }
    return true;
}

// Well-formed UTF-8 whose only NUL, if any, is its last byte: a text that
// reads best as it is, not as UTF-16.
bool looksLikeUtf8Text(const std::string& data) {
    // UTF-16 "AB" is 41 00 42 00 and fails at its second byte, a NUL that isn't last. Empty data
    // passes. A wrong guess costs readability but no bytes, since formatValue's quoted forms both
    // read back to the same payload.
    for (size_t i = 0; i < data.size();) {
        uint32_t codePoint;
        size_t length = utf8SequenceLength(data, i, codePoint);
        if (length == 0 || (codePoint == 0 && i + 1 != data.size()))
            return false;
        i += length;
    }
    return true;
}

// Keeps well-formed UTF-8 readable and escapes the rest, so the result fits on one line, as parse
// requires, and unquote restores the exact bytes. A lone E9 becomes \xe9.
std::string quote(const std::string& bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        uint32_t codePoint;
        size_t length = byte >= 0x80 ? utf8SequenceLength(bytes, i, codePoint) : 1;
        if (byte >= 0x80 && length > 0) {
            out.append(bytes, i, length);
            i += length;
            continue;
        }
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            // Bytes from 0x80 up get here only when they start no well-formed sequence; writing
            // them raw would leave the file with broken UTF-8.
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x";
                appendHexByte(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
        }
        ++i;
    }
    return out + "\"";
}

// Reads the quoted text that starts at pos; pos ends after its closing quote.
bool unquote(const std::string& text, size_t& pos, std::string& out, std::string& error) {
    // The character at pos is skipped unseen, so the caller must have checked that it is the
    // opening quote.
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the text yields '\0', which matches no case and is
        // reported as an unknown escape.
        char escape = pos + 1 < text.size() ? text[++pos] : '\0';
        switch (escape) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            // Exactly two digits are read, so a hex digit that follows as plain text stays
            // separate: \x412 is the byte 0x41 and then '2'.
            int high = pos + 1 < text.size() ? hexDigit(text[pos + 1]) : -1;
            int low = pos + 2 < text.size() ? hexDigit(text[pos + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x must be followed by two hex digits";
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + escape;
            return false;
        }
    }
    error = "a quoted text lacks its closing quote";
    return false;
}

// Produces the type:value part of a line in a form that parseValueLine turns back into the same
// payload. Text is tried as plain UTF-8, then as UTF-16 shown in UTF-8 with a u mark, and
// otherwise written as bytes with \x escapes.
std::string formatValue(const RegistryValue& value) {
    std::string utf8;
    uint32_t number = 0;
    switch (value.type) {
    case RegistryType::Text:
        if (looksLikeUtf8Text(value.data))
            return "text:" + quote(value.data);
        if (utf16leToUtf8(value.data, utf8))
            return "text:u" + quote(utf8);
        return "text:" + quote(value.data);
    case RegistryType::Int32:
        // number stays 0 if the payload is not 4 bytes long; RegistryKey::writeValue refuses such
        // values.
        value.toInt32(number);
        return "int32:" + std::to_string(number);
    case RegistryType::Bytes:
        break;
    }
    std::string out = "bytes:";
    for (char byte : value.data)
        appendHexByte(out, static_cast<unsigned char>(byte));
    return out;
}

bool parseText(const std::string& field, RegistryValue& value, std::string& error) {
    // The u tells whether the payload is turned back into UTF-16 or kept as the unquoted bytes.
    // Without that mark the two could not be told apart on reading.
    bool utf16 = startsWith(field, "u\"");
    size_t pos = utf16 ? 1 : 0;
    std::string bytes;
    // The quote must follow directly, so text: "x" with a blank after the colon is refused. An
    // empty field also ends here.
    if (field.compare(pos, 1, "\"") != 0) {
        error = "a text value must be quoted";
        return false;
    }
    if (!unquote(field, pos, bytes, error))
        return false;
    if (pos != field.size()) {
        error = "text after the closing quote";
        return false;
    }
    value.type = RegistryType::Text;
    if (!utf16) {
        value.data = bytes;
    } else if (!utf8ToUtf16le(bytes, value.data)) {
        error = "a u\"...\" text must be UTF-8";
        return false;
    }
    return true;
}

bool parseInt32(const std::string& field, RegistryValue& value, std::string& error) {
    uint32_t number = 0;
    const char* end = field.data() + field.size();
    auto result = std::from_chars(field.data(), end, number);
    // from_chars takes no sign or leading blank for an unsigned number and reports 4294967296 as
    // out of range. It stops quietly at the 'a' of "12a", which the comparison with end catches.
    if (field.empty() || result.ec != std::errc() || result.ptr != end) {
        error = "an int32 value must be an unsigned decimal below 2^32";
        return false;
    }
    value = RegistryValue::int32(number);
    return true;
}

bool parseBytes(const std::string& field, RegistryValue& value, std::string& error) {
    value.type = RegistryType::Bytes;
    value.data.clear();
    for (size_t i = 0; i < field.size(); i += 2) {
        int high = hexDigit(field[i]);
        // An odd number of digits leaves the last one without a partner, which counts as a bad
        // digit. An empty field is a valid value of no bytes.
        int low = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
        if (high < 0 || low < 0) {
            error = "a bytes value must be pairs of hex digits";
            return false;
        }
        value.data += static_cast<char>(high * 16 + low);
    }
    return true;
}

} // namespace

// Gives the form under which keys and values are filed. Bytes outside A to Z stay as they are, so
// UTF-8 sequences survive and the length doesn't change, which subKeyNames depends on.
std::string foldCase(const std::string& text) {
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool checkKeyPath(const std::string& path, std::string& error) {
    if (path.empty())
        return true;
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        // Catches a separator at the start, at the end or doubled. For "A\" the second round
        // starts at 2, the end of the path, and finds nothing between.
        if (end == start) {
            error = "the key path \"" + path + "\" has an empty key name";
            return false;
        }
        if (end == path.size())
            break;
        start = end + 1;
    }
    // Paths are written between brackets without escapes, so a line break in one would split its
    // key line in the file.
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            error = "the key path \"" + path + "\" holds a control character";
            return false;
        }
    }
    return true;
}

// The root has an empty path and adds no separator, so its children are "Software", not
// "\Software".
std::string joinKeyPath(const std::string& parent, const std::string& child) {
    if (parent.empty())
        return child;
    if (child.empty())
        return parent;
    return parent + "\\" + child;
}

RegistryHive::RegistryHive() {
    // find("") and create count on the root being there.
    keys_[""];
}

RegistryHiveKey* RegistryHive::find(const std::string& path) {
    auto it = keys_.find(foldCase(path));
    return it == keys_.end() ? nullptr : &it->second;
}

// Walks down from the root and adds each missing key on the way, so a key's parents exist too.
// path must have passed checkKeyPath. created is set to true but not reset, so the caller
// initialises it.
RegistryHiveKey& RegistryHive::create(const std::string& path, bool& created) {
    auto it = keys_.find("");
    std::string folded;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        // The lookup uses the folded path while the spelling is built separately. With "Software"
        // stored, "SOFTWARE\Plot" is filed as "software\plot" and spelled "Software\Plot".
        folded = joinKeyPath(folded, foldCase(name));
        auto child = keys_.find(folded);
        if (child == keys_.end()) {
            // A new key takes its spelling below its parent's stored spelling.
            child = keys_.emplace(folded, RegistryHiveKey{joinKeyPath(it->second.path, name), {}}).first;
            created = true;
        }
        it = child;
        start = end + 1;
    }
    return it->second;
}

void RegistryHive::eraseTree(const std::string& path, bool keepKey) {
    std::string folded = foldCase(path);
    // The separator at the end keeps siblings out: "app\" matches "app\view" but not "apple". For
    // the root the prefix is empty and matches the whole map.
    std::string prefix = folded.empty() ? "" : folded + "\\";
    // Matching keys lie next to each other in the map, so the loop can stop at the first that
    // differs. The root's own entry is stepped over, as it must remain.
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && startsWith(it->first, prefix);)
        it = it->first.empty() ? std::next(it) : keys_.erase(it);
    // The key itself doesn't match the prefix and is handled here. It must exist, because the
    // lookup by [] would add a missing one; RegistryKey::deleteTree checks that first.
    if (keepKey || folded.empty())
        keys_[folded].values.clear();
    else
        keys_.erase(folded);
}

std::vector<std::string> RegistryHive::subKeyNames(const std::string& path) const {
    std::string prefix = path.empty() ? "" : foldCase(path) + "\\";
    std::vector<std::string> names;
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && startsWith(it->first, prefix); ++it) {
        std::string rest = it->first.substr(prefix.size());
        // An empty rest is the root itself, and a separator in the rest marks a deeper key. For
        // "software\plot" below "software" the rest is "plot", so the last 4 characters of the
        // stored "Software\Plot" give the name "Plot".
        if (!rest.empty() && rest.find('\\') == std::string::npos)
            names.push_back(it->second.path.substr(it->second.path.size() - rest.size()));
    }
    return names;
}

bool RegistryHive::parse(const std::string& text, std::string& error) {
    keys_.clear();
    keys_[""];
    RegistryHiveKey* current = nullptr;
    // Kept apart from keys_, which also holds parents that create added. "[A\B]" followed by "[A]"
    // is therefore valid, while a second "[a]" is a duplicate.
    std::set<std::string> keysSeen;
    size_t lineNumber = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Counts blank and comment lines too, so the number in a message matches the line in the
        // file.
        ++lineNumber;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;

        // An empty why is the sign of success and the helpers' results are not tested, so each of
        // their failure paths must set a text.
        std::string why;
        if (line[0] == '[') {
            current = parseKeyLine(line, keysSeen, why);
        } else if (!current) {
            why = "a value comes before the first key line";
        } else {
            parseValueLine(line, *current, why);
        }
        if (!why.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            // Drops the keys read so far, so that a caller doesn't get half a hive.
            keys_.clear();
            keys_[""];
            return false;
        }
    }
    return true;
}

RegistryHiveKey* RegistryHive::parseKeyLine(const std::string& line, std::set<std::string>& keysSeen,
                                            std::string& error) {
    if (line.size() < 2 || line.back() != ']') {
        error = "a key line must end with ']'";
        return nullptr;
    }
    // "[]" gives the empty path and selects the root, matching what serialize writes for the
    // root's values.
    std::string path = line.substr(1, line.size() - 2);
    if (!checkKeyPath(path, error))
        return nullptr;
    if (!keysSeen.insert(foldCase(path)).second) {
        error = "the key [" + path + "] appears twice";
        return nullptr;
    }
    bool created = false;
    return &create(path, created);
}

bool RegistryHive::parseValueLine(const std::string& line, RegistryHiveKey& key, std::string& error) {
    std::string name;
    size_t pos = 0;
    // '@' leaves the name empty. A quoted empty name means the same value, so both in one key
    // count as a duplicate.
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        if (!unquote(line, pos, name, error))
            return false;
    } else {
        error = "expected a [key] line, or a value name in quotes or '@'";
        return false;
    }
    pos = line.find_first_not_of(kBlanks, pos);
    if (pos == std::string::npos || line[pos] != '=') {
        error = "expected '=' after the value name";
        return false;
    }
    pos = line.find_first_not_of(kBlanks, pos + 1);
    // The first colon after '=' ends the type, so colons inside the value do no harm: text:"a:b"
    // splits into text and "a:b" with its quotes.
    size_t colon = pos == std::string::npos ? pos : line.find(':', pos);
    if (colon == std::string::npos) {
        error = "expected type:value after '='";
        return false;
    }
    std::string type = line.substr(pos, colon - pos);
    std::string field = line.substr(colon + 1);
    RegistryValue value;
    bool parsed = false;
    if (type == "text")
        parsed = parseText(field, value, error);
    else if (type == "int32")
        parsed = parseInt32(field, value, error);
    else if (type == "bytes")
        parsed = parseBytes(field, value, error);
    else
        error = "unknown value type \"" + type + "\"";
    if (!parsed)
        return false;
    // emplace doesn't overwrite an entry, so names that differ only in ASCII case are reported
    // instead of the later one winning.
    if (!key.values.emplace(foldCase(name), RegistryHiveValue{name, value}).second) {
        error = "the value \"" + name + "\" appears twice in its key";
        return false;
    }
    return true;
}

std::string RegistryHive::serialize() const {
    // Both lines start with ';', so parse skips them.
    std::string out =
        "; Vantorel registry hive: [key\\path] lines, each followed by its values as\n"
        "; \"name\" = type:value (@ names the unnamed value).\n";
    // In the map's order a parent comes before its descendants. Reading the file back therefore
    // sets the parent's spelling from its own line, not from a child's path.
    for (const auto& [folded, key] : keys_) {
        // The root can be left out when it has no values because parse creates it anyway. Other
        // empty keys are written, or they would be lost.
        if (folded.empty() && key.values.empty())
            continue;
        out += "\n[" + key.path + "]\n";
        for (const auto& entry : key.values) {
            const RegistryHiveValue& value = entry.second;
            out += value.name.empty() ? "@" : quote(value.name);
            out += " = " + formatValue(value.value) + "\n";
        }
    }
    return out;
}

} // namespace platform
