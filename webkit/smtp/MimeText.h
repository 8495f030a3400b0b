#pragma once
// Encodings that keep text intact in a mail: quoted-printable for the body
// (RFC 2045) and encoded words for header texts (RFC 2047), both for UTF-8
// text. The callers leave all-ASCII text as it is unless a line of it would
// be too long for a mail, so most mails of plain ASCII keep their bytes.
//
// Pure functions; safe on any thread.

#include <string>
#include <vector>

namespace vantorel::webkit {

// True when every byte is below 0x80.
bool isAsciiText(const std::string& text);

// The quoted-printable form of one body line (without its line break):
// "=", bytes of 0x80 and above and control bytes as "=XX" (upper-case hex),
// a blank or tab at the end of the line as "=20"/"=09", and soft line
// breaks ("=" CRLF) so that no output line exceeds 76 characters. An "=XX"
// triple is never split.
std::string quotedPrintableLine(const std::string& line);

// The text as RFC 2047 encoded words "=?UTF-8?B?...?=", each at most 68
// characters (so that a word after a short field name stays within a line
// of 78), whatever bytes the text holds; a UTF-8 sequence is never split
// between two words. Empty text gives no words.
std::vector<std::string> encodedWordList(const std::string& text);

// The words of encodedWordList joined by a blank; ASCII text is returned
// unchanged.
std::string encodedWords(const std::string& text);

} // namespace vantorel::webkit
