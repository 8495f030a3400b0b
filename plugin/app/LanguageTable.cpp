/*
 * Turns language codes into row numbers of one constant table, and row numbers into table entries
 * or wx language identifiers. A failed search yields row 0, which the two functions taking a row
 * also accept, so a result can be passed straight on.
 */
#include "plugin/app/LanguageTable.h"

#include <wx/intl.h>

#include <cstring>

namespace vantorel::plugin {

namespace {

// A row's position is its number: "en-US" must stay at index 9 to match kDefaultLanguageRow, and
// inserting a row shifts those after it.
const LanguageRow kRows[kLanguageRows] = {
    {"en-US", 0, 60}, {"ba-ES", 0, 60}, {"ca-ES", 0, 60}, {"cs-CZ", 0, 60}, {"da-DK", 0, 60},
    {"de-DE", 0, 60}, {"de-AT", 0, 60}, {"de-CH", 0, 60}, {"el-GR", 0, 60}, {"en-US", 0, 60},
    {"en-CA", 0, 60}, {"en-GB", 0, 60}, {"en-NZ", 0, 60}, {"es-ES", 0, 60}, {"es-MX", 0, 60},
    {"fi-FI", 0, 60}, {"fr-FR", 0, 60}, {"fr-BE", 0, 60}, {"fr-CA", 0, 60}, {"fr-CH", 0, 60},
    {"hu-HU", 0, 60}, {"is-IS", 0, 60}, {"it-IT", 0, 60}, {"it-CH", 0, 60}, {"ja-JP", 1, 53},
    {"ko-KO", 3, 43}, {"nn-NO", 0, 60}, {"nb-NO", 0, 60}, {"no-NO", 0, 60}, {"nl-NL", 0, 60},
    {"pl-PL", 0, 60}, {"pt-BR", 0, 60}, {"pt-PT", 0, 60}, {"ru-RU", 7, 59}, {"sk-SK", 0, 60},
    {"sv-SE", 0, 60}, {"tr-TR", 0, 60}, {"zh-CN", 25, 40}, {"zh-TW", 2, 39},
};

} // namespace

// A row outside the table, such as -1 or 39, gets row 0, so the reference is valid for any
// argument.
const LanguageRow& languageRow(int row) {
    return kRows[row >= 0 && row < kLanguageRows ? row : kUnknownLanguageRow];
}

int languageIndex(const char* language) {
    // Starting at 1 skips row 0, whose code is also "en-US"; that code therefore yields 9, the
    // default, and not the unknown row.
    for (int row = 1; row < kLanguageRows; ++row) {
        if (std::strcmp(kRows[row].code, language) == 0)
            return row;
    }
    return kUnknownLanguageRow;
}

int wxLanguageOfRow(int row) {
    if (row == kDefaultLanguageRow)
        return wxLANGUAGE_DEFAULT;
    if (row <= kUnknownLanguageRow || row >= kLanguageRows)
        return wxLANGUAGE_UNKNOWN;
    // wx names languages "de_DE"; a code wx knows only by its language part
    // ("ko-KO") takes that language.
    wxString code(kRows[row].code);
    code.Replace("-", "_");
    if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(code))
        return info->Language;
    if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(code.BeforeFirst('_')))
        return info->Language;
    return wxLANGUAGE_UNKNOWN;
}

} // namespace vantorel::plugin
