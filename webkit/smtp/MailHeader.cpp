/*
 * Turns subjects, names, addresses and MIME parameters into pieces that mailHeaderField joins into
 * one folded field. The piece builders choose the plainest form that can carry the text: as it
 * stands, then quoted where the field allows it, then encoded. Since folds fall only between
 * pieces, whatever must stay on one line, such as a quoted name or a percent triple, is kept
 * inside one piece. isPlainMailAddress stands apart: it judges an address and builds nothing.
 */
#include "webkit/smtp/MailHeader.h"

#include "webkit/smtp/MimeText.h"

#include <cstring>
#include <utility>

namespace vantorel::webkit {

namespace {

bool mailIsBlank(char c) { return c == ' ' || c == '\t'; }

bool mailIsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A character an atom may hold (RFC 5322 atext).
bool mailIsAtomCharacter(char c) { return mailIsLetterOrDigit(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c)); }

bool mailAllPrintable(const std::string& text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second.
    for (const char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// The text cut before each run of blanks that has a word after it, the
// first piece led by one blank of its own.
std::vector<std::string> mailCutAtBlanks(const std::string& text) {
    std::vector<std::string> pieces{" "};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool startsRun = i > 0 && mailIsBlank(text[i]) && !mailIsBlank(text[i - 1]);
        // Trailing blanks stay with the last word, so no folded line consists of blanks alone: "Hi
        // all " gives " Hi" and "  all ".
        if (startsRun && text.find_first_not_of(" \t", i) != std::string::npos)
            pieces.emplace_back();
        pieces.back() += text[i];
    }
    return pieces;
}

std::vector<std::string> mailEncodedPieces(const std::string& text) {
    std::vector<std::string> pieces;
    for (const std::string& word : encodedWordList(text))
        pieces.push_back(" " + word);
    return pieces;
}

// The plain pieces while each fits a line, else the text as encoded words.
std::vector<std::string> mailPlainOrEncoded(const std::string& text, std::vector<std::string> plain) {
    // A single oversized piece turns the whole text into encoded words, because a piece cannot be
    // folded inside. The limit of 900 leaves room for the field name in front of the first piece.
    for (const std::string& piece : plain)
        if (piece.size() > kMailPlainPieceLimit)
            return mailEncodedPieces(text);
    return plain;
}

// Names made of atoms and blanks only read the same unquoted.
bool mailIsAtomPhrase(const std::string& name) {
    bool anyAtom = false;
    for (const char c : name) {
        if (mailIsAtomCharacter(c))
            anyAtom = true;
        else if (c != ' ')
            return false;
    }
    return anyAtom;
}

std::string mailQuotedString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Atoms joined by single dots (RFC 5321 Dot-string).
bool mailIsDotString(const std::string& text, bool (*allowed)(char)) {
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos)
        return false;
    for (const char c : text)
        if (c != '.' && !allowed(c))
            return false;
    return true;
}

bool mailIsDomainCharacter(char c) { return mailIsLetterOrDigit(c) || c == '-'; }

// "[...]" around an IPv4 or IPv6 address: letters, digits, ".", ":", "-".
bool mailIsAddressLiteral(const std::string& text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (!mailIsDomainCharacter(text[i]) && text[i] != '.' && text[i] != ':')
            return false;
    return true;
}

// A character that may stand unencoded in an RFC 2231 extended value
// (attribute-char: a token character other than "*", "'" and "%").
bool mailIsAttributeCharacter(char c) { return mailIsLetterOrDigit(c) || (c != '\0' && std::strchr("!#$&+-.^_`|~", c)); }

// The value's bytes as attribute characters and "%XX" triples.
std::vector<std::string> mailPercentUnits(const std::string& value) {
    static const char digits[] = "0123456789ABCDEF";
    std::vector<std::string> units;
    units.reserve(value.size());
    for (const char c : value) {
        // Without the cast a negative char would give a negative index into digits. The UTF-8
        // bytes C3 A9 become the units "%C3" and "%A9".
        const auto byte = static_cast<unsigned char>(c);
        units.push_back(mailIsAttributeCharacter(c) ? std::string(1, c)
                                                    : std::string{'%', digits[byte >> 4], digits[byte & 15]});
    }
    return units;
}

// RFC 2231 continuations of the percent-encoded value, each piece (with
// the ";" that may follow it) within kMailLineGoal.
std::vector<std::string> mailExtendedPieces(const std::string& attribute, const std::string& value) {
    const std::vector<std::string> units = mailPercentUnits(value);
    std::vector<std::string> pieces;
    std::size_t next = 0;
    do {
        std::string piece = " " + attribute + "*" + std::to_string(pieces.size()) + "*=" + (pieces.empty() ? "utf-8''" : "");
        const std::size_t before = next;
        // The 1 keeps room for the ";" added below. Taking at least one unit per piece makes the
        // loop end even when the attribute name alone fills the line. With "filename" and 40
        // triples, the first prefix has 20 characters and takes 19 triples (20 + 57 + 1 = 78); the
        // second has 13 and takes the other 21.
        while (next < units.size() && (piece.size() + units[next].size() + 1 <= kMailLineGoal || next == before))
            piece += units[next++];
        pieces.push_back(std::move(piece));
    } while (next < units.size());
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        pieces[i] += ';';
    return pieces;
}

} // namespace

std::vector<std::string> mailParameterPieces(const std::string& attribute, const std::string& value) {
    const std::string plain = " " + attribute + "=" + mailQuotedString(value);
    // The size includes the escapes, and the 1 is for a ";" the caller may add. For "filename" a
    // value of 65 characters without escapes just fits (12 + 65 + 1 = 78); one of 66 goes to the
    // continuations.
    if (mailAllPrintable(value) && plain.size() + 1 <= kMailLineGoal)
        return {plain};
    return mailExtendedPieces(attribute, value);
}

std::vector<std::string> mailTextPieces(const std::string& text) {
    // Without this, the cut would return one piece holding a lone blank.
    if (text.empty())
        return {};
    return isAsciiText(text) ? mailPlainOrEncoded(text, mailCutAtBlanks(text)) : mailEncodedPieces(text);
}

std::vector<std::string> mailDisplayNamePieces(const std::string& name) {
    if (name.empty())
        return {};
    // The tests go from narrow to wide. "Ann Lee" gives " Ann" and " Lee"; "Lee, Ann" becomes one
    // quoted piece, as its bare comma would separate two addresses; a name with a tab or a
    // non-ASCII byte is encoded.
    if (mailIsAtomPhrase(name))
        return mailPlainOrEncoded(name, mailCutAtBlanks(name));
    if (mailAllPrintable(name))
        return mailPlainOrEncoded(name, {" " + mailQuotedString(name)});
    return mailEncodedPieces(name);
}

std::vector<std::string> mailAddressListPieces(const std::vector<MailNamedAddress>& entries) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::string& piece : mailDisplayNamePieces(entries[i].first))
            pieces.push_back(std::move(piece));
        pieces.push_back(" <" + entries[i].second + ">");
        // The comma joins the piece before it, so a fold never puts it at the start of a line. An
        // unnamed a@b followed by Ann at c@d gives " <a@b>,", " Ann" and " <c@d>".
        if (i + 1 < entries.size())
            pieces.back() += ',';
    }
    return pieces;
}

std::string mailHeaderField(const std::string& name, const std::vector<std::string>& pieces) {
    std::string out = name + ":";
    std::size_t column = out.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The first piece stays beside the field name whatever its length. After "Subject:" (8),
        // two pieces of 40 reach 48 and then 88, so the second starts a new line, its own leading
        // blank marking the continuation. A later piece longer than the goal gets a line that
        // passes it.
        if (i > 0 && column + pieces[i].size() > kMailLineGoal) {
            out += "\r\n";
            column = 0;
        }
        out += pieces[i];
        column += pieces[i].size();
    }
    return out + "\r\n";
}

bool isPlainMailAddress(const std::string& address) {
    if (address.empty() || address.size() > kMailAddressLimit)
        return false;
    // Splitting at the last "@" leaves any earlier one in the local part, where it is no atom
    // character, so "a@b@c" is refused. Without an "@" substr takes the whole text, and
    // "postmaster" passes; "a@" fails on its empty domain.
    const std::size_t at = address.rfind('@');
    if (!mailIsDotString(address.substr(0, at), mailIsAtomCharacter))
        return false;
    if (at == std::string::npos)
        return true;
    const std::string domain = address.substr(at + 1);
    return mailIsDotString(domain, mailIsDomainCharacter) || mailIsAddressLiteral(domain);
}

} // namespace vantorel::webkit
