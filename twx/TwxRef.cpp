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

String TwxRef::localText(const String& id) {
    struct Remembered {
        String id;
        String text;
    };
    // Room for the schemas, styles and systems one read gives in turn.
    constexpr size_t kRemembered = 8;
    thread_local Remembered remembered[kRemembered];
    thread_local size_t next = 0;
    for (const Remembered& entry : remembered) {
        if (!entry.text.isEmpty() && entry.id == id)
            return entry.text;
    }
    Remembered& entry = remembered[next];
    next = (next + 1) % kRemembered;
    entry.id = id;
    entry.text = "#" + id;
    return entry.text;
}

String TwxRef::toText() const {
    return id_.isEmpty() ? location_ : location_ + "#" + id_;
}

} // namespace vantorel::twx
