// The code pages a shapefile's tables may be written in, named in ".cpg"
// files.

#include "twx/ShpConverter.h"

#include "toolkit/UtfSeq.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vantorel::shpkit {

using toolkit::String;

namespace {

// No row of kCodePages carries this id, so codePageNameForCodec gives an empty name for it.
constexpr int32_t kAsciiCodec = 1;

// The lookups below walk the rows from the top and take the first match, so the order counts when
// a new row repeats a name or id. The names are compared as text and must stay exactly as ".cpg"
// files spell them.
const ShapeCodePage kCodePages[] = {
    {0x00, "unknown", "unknown", 0},
    {0x01, "437", "US MS-DOS", 0},
    {0x69, "620", "Mazovia (Polish) MS-DOS", 0},
    {0x6A, "737", "Greek MS-DOS (437G)", 0},
    {0x02, "850", "International MS-DOS", 0},
    {0x64, "852", "Eastern European MS-DOS", 0},
    {0x6B, "857", "Turkish MS-DOS", 0},
    {0x67, "861", "Icelandic MS-DOS", 0},
    {0x66, "865", "Nordic MS-DOS", 0},
    {0x65, "866", "Russian MS-DOS", 0},
    {0x68, "895", "Kamenicky (Czech) MS-DOS", 0},
    {0x6C, "863", "French-Canadian MS-DOS", 0},
    {0x98, "10006", "Greek Macintosh", 0},
    {0x96, "10007", "Russian Macintosh", 0},
    {0x97, "10029", "Macintosh EE", 0},
    {0x7C, "874", "Windows, Thai", 52},
    {0x7B, "932", "Windows, Japanese (Shift-jis)", 53},
    {0x7A, "936", "Windows, Simplified Chinese", 40},
    {0x79, "949", "Windows, Korean (Hangul)", 55},
    {0xC8, "1250", "Windows, East European", 58},
    {0xC9, "1251", "Windows, Russian", 59},
    {0x03, "1252", "Windows, U.S.A & West European", 60},
    {0xCB, "1253", "Windows, Greek", 61},
    {0xCA, "1254", "Windows, Turkish", 62},
    {0x7D, "1255", "Windows, Hebrew", 63},
    {0x7E, "1256", "Windows, Arabic", 64},
    {0xCC, "1257", "Windows, Baltic", 65},
    {0x04, "10000", "Macintosh, U.S.A.", 66},
    {-1, "UTF-8", "UTF-8", 4},
    {-1, "Big5", "Big5 (Traditional Chinese", 39},
    {-1, "SJIS", "Shift-JIS", 38},
    {-1, "88591", "ISO-8859-1 (Western European)", 17},
    {-1, "88592", "ISO-8859-2 (Eastern European)", 18},
    {-1, "88593", "ISO-8859-3 (Southern European)", 19},
    {-1, "88594", "ISO-8859-4 (Northern European)", 20},
    {-1, "88595", "ISO-8859-5 (Latin/Cyrillic)", 21},
    {-1, "88596", "ISO-8859-6 (Latin/Arabic)", 22},
    {-1, "88597", "ISO-8859-7 (Latin/Greek)", 23},
    {-1, "88598", "ISO-8859-8 (Latin/Hebrew)", 24},
    {-1, "88599", "ISO-8859-9 (Turkish)", 25},
    {-1, "885910", "ISO-8859-10 (Nordic)", 26},
    {-1, "885913", "ISO-8859-13 (Baltic Rim)", 28},
    {-1, "885915", "ISO-8859-15 (Western European)", 30},
    {-1, "EUC", "ISO-EUC-KR (Korea)", 43},
};

// Sets that decode each byte below 0x80 to that character and hold no
// state between characters: ASCII, UTF-8, ISO-8859-1 to 16 and the Windows
// code pages 1250 to 1254, 1256 and 1257 (1255 and 1258 combine characters
// in their converters, so they are left to them).
bool isAsciiTransparent(int32_t codecId) {
    // These ids must agree with the codec column of kCodePages: "88591" is 17, "1250" is 58 and
    // "1254" is 62. Id 63, the row "1255", falls in the gap between the two Windows tests and so
    // is refused.
    constexpr int32_t kFirstIso8859 = 17;
    constexpr int32_t kLastIso8859 = 31;
    constexpr int32_t kWindows1250 = 58;
    constexpr int32_t kWindows1254 = 62;
    constexpr int32_t kWindows1256 = 64;
    constexpr int32_t kWindows1257 = 65;
    return codecId == kAsciiCodec || codecId == toolkit::kCodecUtf8 ||
           (codecId >= kFirstIso8859 && codecId <= kLastIso8859) ||
           (codecId >= kWindows1250 && codecId <= kWindows1254) || codecId == kWindows1256 ||
           codecId == kWindows1257;
}

// The number of a Windows code page named as other tools write it in
// ".cpg" files: "CP1252", "windows-1252", "ANSI 1252" (case ignored, a
// space, "-" or "_" allowed after the word); empty for any other text.
std::string windowsCodePageNumber(const std::string& text) {
    // The text must be longer than the word, so "cp" alone is passed over and text[start] below is
    // a real character. For "windows-1252" start is 7, moves to 8 past the "-", and "1252" is
    // left. Just one separator is skipped: "cp--1252" leaves "-1252", which is not all digits, and
    // gives an empty result.
    for (const char* word : {"windows", "ansi", "cp"}) {
        const size_t length = std::strlen(word);
        if (text.size() <= length || strncasecmp(text.c_str(), word, length) != 0)
            continue;
        size_t start = length;
        if (text[start] == ' ' || text[start] == '-' || text[start] == '_')
            ++start;
        const std::string number = text.substr(start);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            return number;
    }
    return std::string();
}

// The bytes are ORed together, so a high bit in one of them survives to the final test. Empty text
// leaves 0 and counts as seven-bit.
bool isSevenBitText(const char* text, size_t n) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned char any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= bytes[i];
    return any < 0x80;
}

} // namespace

bool decodesToItself(int32_t encoding, const char* text, size_t n) {
    // Plain ASCII depends on the set alone. Text with higher bytes goes on to the stricter tests:
    // the bytes C3 A9 pass for UTF-8, but not for codec 60, which would read them as two
    // characters.
    if (isSevenBitText(text, n))
        return isAsciiTransparent(encoding);
    if (encoding != kAsciiCodec && encoding != toolkit::kCodecUtf8)
        return false;
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    const size_t markSize = sizeof kByteOrderMark - 1;
    // The mark is itself well-formed UTF-8, so isValid alone would accept text that decoding
    // shortens by three bytes.
    if (n >= markSize && std::memcmp(text, kByteOrderMark, markSize) == 0)
        return false;
    return toolkit::utf8::isValid(text, n);
}

const ShapeCodePage* shapeCodePages() {
    return kCodePages;
}

// Taken from the array itself, so it follows added rows. The table has no end marker, and callers
// need this count to walk it.
size_t shapeCodePageCount() {
    return sizeof kCodePages / sizeof *kCodePages;
}

String codePageNameForCodec(int32_t codecId) {
    // Rows without a codec hold 0 too; without this test the first of them would match and
    // "unknown" would be returned as a name.
    if (codecId == 0)
        return String();
    for (const ShapeCodePage& row : kCodePages) {
        if (row.codecId == codecId)
            return String(row.cpgName);
    }
    return String();
}

int32_t codecIdForCodePage(const String& cpgName) {
    if (cpgName.isEmpty())
        return 0;
    for (const ShapeCodePage& row : kCodePages) {
        if (cpgName == row.cpgName)
            return row.codecId;
    }
    return 0;
}

// Trims the text, then tries three readings in order: a language-driver byte, a Windows or row
// number, and a name.
int32_t codecIdForTableCodePage(const char* codePage) {
    if (!codePage)
        return 0;
    std::string text(codePage);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    // For " 1252\r\n" first is 1 and the last kept character is at 4, so four characters remain.
    // The test above guarantees that both positions exist.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    constexpr const char* kLdidPrefix = "LDID/";
    if (text.compare(0, std::strlen(kLdidPrefix), kLdidPrefix) == 0) {
        // Byte 0 is the row of no code page.
        const int driver = std::atoi(text.c_str() + std::strlen(kLdidPrefix));
        // "LDID/201" is 0xC9, the row "1251", and gives 59. The test for a positive driver also
        // keeps "LDID/-1" from matching the rows marked -1. A row without a codec is looked up in
        // the toolkit by its name instead.
        for (const ShapeCodePage& row : kCodePages) {
            if (driver > 0 && row.languageDriver == driver)
                return row.codecId ? row.codecId : toolkit::codecIdFromLocale(row.cpgName);
        }
        return 0;
    }
    std::string number = windowsCodePageNumber(text);
    // Text of digits alone is its own number. It cannot be empty here, so the search finding
    // nothing means every character is a digit.
    if (number.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        number = text;
    if (!number.empty()) {
        // A row's number ("1252", "88591") decides; another is a Windows
        // code page the toolkit may know ("1258" as "CP1258").
        for (const ShapeCodePage& row : kCodePages)
            if (number == row.cpgName)
                return row.codecId;
        return toolkit::codecIdFromLocale(("." + number).c_str());
    }
    // "UTF-8" is a row's name and gives 4. "ISO-8859-1" is not, as its row is called "88591", so
    // the toolkit is asked.
    const int32_t named = codecIdForCodePage(String(text.c_str()));
    return named ? named : toolkit::codecIdFromLocale(text.c_str());
}

// With another encoding, such as 60, the caller's choice holds and the table's own code page does
// not replace it.
bool leavesCodePageToTables(int32_t encoding) {
    return encoding == 0 || encoding == kAsciiCodec || encoding == toolkit::kCodecUtf8;
}

} // namespace vantorel::shpkit
