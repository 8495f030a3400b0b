#include "twx/TwxRef.h"

#include <cstring>

namespace vantorel::twx {

using toolkit::String;

TwxRef::TwxRef(const String& text) {
    // By byte: "#" never occurs inside a UTF-8 sequence, and texts read from
    // files need not be valid UTF-8.
    const char* bytes = text.c_str();
    const char* hash = std::strchr(bytes, '#');
    if (!hash) {
        location_ = text;
        return;
    }
    location_ = String(bytes, unsigned(hash - bytes));
    id_ = String(hash + 1);
}

String TwxRef::toText() const {
    return id_.isEmpty() ? location_ : location_ + "#" + id_;
}

} // namespace vantorel::twx
