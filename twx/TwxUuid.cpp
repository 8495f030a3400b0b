#include "twx/TwxUuid.h"

#include <cstring>

namespace vantorel::twx {

using toolkit::String;

TwxUuid::TwxUuid() = default;

TwxUuid::TwxUuid(const toolkit::Uuid& id) : toolkit::Uuid(id) {}

TwxUuid::TwxUuid(const TwxUuid& other) : toolkit::Uuid(other) {
    setKeptText(other.keptText());
}

TwxUuid& TwxUuid::operator=(const TwxUuid& other) {
    toolkit::Uuid::operator=(other);
    setKeptText(other.keptText());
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
        id.setKeptText(rest);
    }
    return id;
}

String TwxUuid::toText() const {
    return isVerbatim() ? keptText() : text(0);
}

bool TwxUuid::equals(const TwxUuid& other) const {
    // The text of an id without a verbatim text is made from its bytes, one
    // text for each value; a verbatim text may spell out another id's text.
    if (!isVerbatim() && !other.isVerbatim())
        return toolkit::Uuid::operator==(other);
    return toText() == other.toText();
}

TwxUuidKey::TwxUuidKey(const TwxUuid& id) {
    if (!textBytes(id, bytes_))
        verbatim_ = id.toText();
}

bool TwxUuidKey::textBytes(const TwxUuid& id, TwxUuidBytes& bytes) {
    if (!id.isVerbatim()) {
        bytes = TwxUuidBytes::of(id);
        return true;
    }
    // Only a text of the prefix and the dashed form can be some bytes' text:
    // it is when those bytes, read from it, write it again.
    const String text = id.toText();
    const size_t prefixLength = std::strlen(TwxUuid::kPrefix);
    constexpr size_t kDashedLength = 36;
    if (text.byteLength() != prefixLength + kDashedLength + 1 ||
        std::strncmp(text.c_str(), TwxUuid::kPrefix, prefixLength) != 0)
        return false;
    TwxUuid spelled = TwxUuid::nil();
    if (!spelled.parse(String(text.c_str() + prefixLength), true) || spelled.toText() != text)
        return false;
    bytes = TwxUuidBytes::of(spelled);
    return true;
}

} // namespace vantorel::twx
