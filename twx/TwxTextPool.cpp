/*
 * Both look-ups compare bytes and count hits; the count when the pool fills settles for good
 * whether they go on: at a limit of 256, 255 hits end them, 256 keep them.
 */
#include "twx/TwxTextPool.h"

namespace vantorel::twx {

using toolkit::String;

namespace {

std::string_view keyBytesOf(const String& text) {
    // byteLength counts the terminator; a raw byte range has none, so keys must leave it out to
    // match.
    return std::string_view(text.c_str(), text.byteLength() - 1);
}

} // namespace

String TwxTextPool::share(const String& text) {
    // Empty texts are shared by every String already.
    if (text.isEmpty() || passesThrough())
        return text;
    const auto held = texts_.find(keyBytesOf(text));
    if (held != texts_.end()) {
        ++shared_;
        return held->second;
    }
    hold(text);
    return text;
}

String TwxTextPool::share(const char* bytes, size_t length) {
    if (length == 0 || passesThrough())
        return String(bytes, unsigned(length));
    const auto held = texts_.find(std::string_view(bytes, length));
    if (held != texts_.end()) {
        ++shared_;
        return held->second;
    }
    const String text(bytes, unsigned(length));
    // The key views this local's bytes, which outlive it only because the held copy shares them.
    hold(text);
    return text;
}

void TwxTextPool::hold(const String& text) {
    if (texts_.size() < limit_)
        texts_.emplace(keyBytesOf(text), text);
}

} // namespace vantorel::twx
