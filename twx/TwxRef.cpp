#include "twx/TwxRef.h"

namespace vantorel::twx {

using toolkit::String;

TwxRef::TwxRef(const String& text) {
    const int hash = text.find('#');
    if (hash < 0) {
        location_ = text;
        return;
    }
    location_ = text.substring(0, unsigned(hash));
    id_ = text.substring(unsigned(hash) + 1);
}

String TwxRef::toText() const {
    return id_.isEmpty() ? location_ : location_ + "#" + id_;
}

} // namespace vantorel::twx
