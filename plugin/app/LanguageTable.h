#pragma once
// The languages the plug-in's user interface may choose, by their RFC 1766
// codes. Row 0 answers a language that is not in the table (wx's unknown
// language); rows 1 ... 38 are searched. Row 9, "en-US", is the default: for
// it nothing is set up and the plug-in's texts stay untranslated.
// Immutable after load; any thread.

#include <cstdint>

namespace vantorel::plugin {

struct LanguageRow {
    const char* code;
    // Script class and the default text encoding (a codec id of
    // toolkit/codecs/Codec.h, used when the character locale names none).
    int32_t script;
    int32_t encoding;
};

constexpr int kLanguageRows = 39;
constexpr int kUnknownLanguageRow = 0;
constexpr int kDefaultLanguageRow = 9;

const LanguageRow& languageRow(int row);

// The first row of 1 ... 38 whose code equals language exactly (case
// counts); 0 when none does.
int languageIndex(const char* language);

// The wx language identifier (wxLanguage) of a row, found by its code in
// wx's own language database: wxLANGUAGE_UNKNOWN for row 0 and for a code wx
// does not know, wxLANGUAGE_DEFAULT for row 9. Needs wx's language
// database, so only once wx runs.
int wxLanguageOfRow(int row);

} // namespace vantorel::plugin
