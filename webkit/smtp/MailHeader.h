#pragma once
// The texts of a mail's header fields as they go on the wire: display names
// that cannot be read as more than one address, header lines folded so that
// none is longer than a mail line may be, and the addresses that may stand
// in an SMTP command and a header field as they are.
//
// A field's value is built from pieces: each starts with the blanks in
// front of it (at least one), and a fold goes before a piece's blanks, so
// that joining the lines again gives back the text. Every piece this file
// makes is short enough that no folded line exceeds kMailLineLimit.
//
// Pure functions; safe on any thread.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::webkit {

// Header lines are folded where a piece would pass this column...
constexpr std::size_t kMailLineGoal = 78;
// ...and never pass this one (octets without the CRLF).
constexpr std::size_t kMailLineLimit = 998;
// The longest piece kept as plain text; longer ones become encoded words.
constexpr std::size_t kMailPlainPieceLimit = 900;
// The longest address taken (the SMTP path limit, less its brackets).
constexpr std::size_t kMailAddressLimit = 254;

// The pieces of an unstructured text (a subject): ASCII text cut before
// each run of blanks when every piece is within kMailPlainPieceLimit,
// otherwise RFC 2047 encoded words. Empty text gives no pieces.
std::vector<std::string> mailTextPieces(const std::string& text);

// The pieces of a display name: words of letters, digits and the other
// characters an atom may hold as they stand; any other printable ASCII
// name as one quoted-string with '"' and '\' escaped; names with control
// bytes, non-ASCII bytes or too long for a piece as encoded words. So no
// name reads as an address, a comment or a list separator.
std::vector<std::string> mailDisplayNamePieces(const std::string& name);

// The address list value "name <address>, ..." as pieces; an empty name
// gives "<address>" alone.
using MailNamedAddress = std::pair<std::string, std::string>; // display name, address
std::vector<std::string> mailAddressListPieces(const std::vector<MailNamedAddress>& entries);

// "Name:" followed by the pieces, folded before a piece that would pass
// kMailLineGoal, ended by CRLF.
std::string mailHeaderField(const std::string& name, const std::vector<std::string>& pieces);

// The pieces of one MIME parameter (RFC 2045, RFC 2231) that any value
// survives, for a header field whose earlier pieces end with ";":
// printable ASCII short enough for one line as `attribute="value"`, '"'
// and '\' escaped; any other value (non-ASCII, control bytes, CR or LF,
// longer) as UTF-8 percent-encoded continuations `attribute*0*=utf-8''...;`
// `attribute*1*=...`, each piece within kMailLineGoal and no "%XX" split.
// Every piece but the last ends with ";".
std::vector<std::string> mailParameterPieces(const std::string& attribute, const std::string& value);

// True when the address may go between "<" and ">" in a command and a
// header as it is: a dot-string of atom characters, then optionally "@"
// and a domain of letters, digits, "-" and "." or an address literal in
// brackets (letters, digits, ".", ":" and "-"); at most kMailAddressLimit
// octets. Blanks, angle brackets,
// quotes, commas, controls and non-ASCII bytes are all refused.
bool isPlainMailAddress(const std::string& address);

} // namespace vantorel::webkit
