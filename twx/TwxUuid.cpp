#include "twx/TwxUuid.h"

#include <cstring>

namespace vantorel::twx {

using toolkit::String;

TwxUuid::TwxUuid() = default;

TwxUuid::TwxUuid(const toolkit::Uuid& id) : toolkit::Uuid(id) {}

TwxUuid::TwxUuid(const TwxUuid& other) : toolkit::Uuid(other), verbatim_(other.verbatim_) {}

TwxUuid& TwxUuid::operator=(const TwxUuid& other) {
    toolkit::Uuid::operator=(other);
    verbatim_ = other.verbatim_;
    return *this;
}

TwxUuid::~TwxUuid() = default;

TwxUuid TwxUuid::nil() {
    return TwxUuid(toolkit::Uuid::null());
}

TwxUuid TwxUuid::fromText(const String& text) {
    if (text.isEmpty())
        return nil();
    const size_t prefixLength = std::strlen(kPrefix);
    const bool prefixed = std::strncmp(text.c_str(), kPrefix, prefixLength) == 0;
    const String rest = prefixed ? String(text.c_str() + prefixLength) : text;
    // Parsed over the nil value: a value is generated only for a verbatim
    // text, which needs one of its own.
    TwxUuid id = nil();
    if (!id.parse(rest, false)) {
        id = TwxUuid();
        id.verbatim_ = rest;
    }
    return id;
}

String TwxUuid::toText() const {
    return isVerbatim() ? verbatim_ : text(0);
}

bool TwxUuid::equals(const TwxUuid& other) const {
    return toText() == other.toText();
}


} // namespace vantorel::twx
