/*
 * Cuts the text into runs between white space and checks each by itself, stopping at the first
 * malformed one; a flag handed through the checks records whether a projection was named. Unknown
 * keys pass.
 */
#include "geokit/ProjStringSyntax.h"

namespace vantorel::geokit {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether one token (no white space in it) is "+key" or "+key=value".
// Sets namesProjection for a "+proj=..." token.
bool isWellFormedToken(std::string_view token, bool& namesProjection) {
    if (token.size() < 2 || token[0] != '+')
        return false;
    const size_t equals = token.find('=');
    // For "+proj=utm" equals is 5, so the key is the 4 characters after '+'; "+=utm" gives an
    // empty key.
    const std::string_view key = token.substr(1, equals == std::string_view::npos ? token.npos : equals - 1);
    if (key.empty())
        return false;
    for (char c : key)
        if (!isKeyChar(c))
            return false;
    // A bare "+proj" passes here without counting as naming a projection.
    if (equals == std::string_view::npos)
        return true;
    if (equals + 1 == token.size())
        return false;
    if (key == "proj")
        namesProjection = true;
    return true;
}

} // namespace

bool isWellFormedProjString(std::string_view text) {
    bool namesProjection = false;
    size_t at = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        if (!isWellFormedToken(text.substr(at, end - at), namesProjection))
            return false;
        at = end;
    }
    // Empty or blank text also ends here, as false.
    return namesProjection;
}

} // namespace vantorel::geokit
