#pragma once
// The identity of markups and of the store records that others refer to
// (revisions, schema data, styles, coordinate systems, resources, view
// frames). Files, packages and PDF annotations store its text form, and
// markups are matched across documents and peers by that text alone.
//
// Text forms: "TWXUUID-" followed by the upper-case dashed form
// ("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF"), and "TWXUUID-"
// followed by the 32 digits. A text read from a file that is no identifier
// is kept verbatim and is the id's text from then on; copies keep it too.

#include "toolkit/String.h"
#include "toolkit/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantorel::twx {

class TwxUuid : public toolkit::Uuid {
public:
    static constexpr const char* kPrefix = "TWXUUID-";

    // A newly generated identifier.
    TwxUuid();
    explicit TwxUuid(const toolkit::Uuid& id);
    TwxUuid(const TwxUuid& other);
    TwxUuid& operator=(const TwxUuid& other);
    ~TwxUuid() override;

    // The nil identifier, "TWXUUID-00000000-0000-0000-0000-000000000000".
    static TwxUuid nil();

    // An empty text gives the nil id. Otherwise a leading "TWXUUID-" is
    // skipped and the rest read as an identifier text (dashed, braced,
    // 32 digits, or 16 digits with an optional "0x"); a rest of any other
    // length is kept verbatim, on top of a newly generated value. Never
    // throws.
    static TwxUuid fromText(const toolkit::String& text);

    // The verbatim text when one is held, else the prefixed dashed form.
    toolkit::String toText() const;
    // Equal texts: two verbatim ids with the same text are equal although
    // their bytes differ. Ids without a verbatim text compare their bytes,
    // which give their texts.
    bool equals(const TwxUuid& other) const;
    bool isVerbatim() const { return !keptText().isEmpty(); }

protected:
    const char* textPrefix() const override { return kPrefix; }
    // The verbatim text is the base's kept text: the many ids without one
    // hold no String of their own for it.
};

// The 16 bytes of an id, as a key of hash maps.
struct TwxUuidBytes {
    uint64_t high = 0;
    uint64_t low = 0;

    static TwxUuidBytes of(const toolkit::Uuid& id) {
        TwxUuidBytes bytes;
        bytes.high = uint64_t(id.data1()) << 32 | uint64_t(id.data2()) << 16 | id.data3();
        std::memcpy(&bytes.low, id.data4(), sizeof bytes.low);
        return bytes;
    }
    bool operator==(const TwxUuidBytes& other) const { return high == other.high && low == other.low; }
    // Generated ids share their time and node bytes and differ in the
    // counter and a few random bits: every bit is mixed into the result.
    size_t hash() const {
        uint64_t mixed = high ^ (low * 0x9E3779B97F4A7C15ull);
        mixed ^= mixed >> 33;
        mixed *= 0xFF51AFD7ED558CCDull;
        mixed ^= mixed >> 33;
        return size_t(mixed);
    }
};

struct TwxUuidBytesHash {
    size_t operator()(const TwxUuidBytes& bytes) const { return bytes.hash(); }
};

// What equals compares, as a key of hash maps: two keys are equal exactly
// when their ids are. The key of an id is its 16 bytes when its text is the
// text of those bytes (every id read or generated, and a verbatim id that
// spells such a text out), else its verbatim text.
class TwxUuidKey {
public:
    explicit TwxUuidKey(const TwxUuid& id);

    // The bytes whose text the id's text is; false, with bytes unchanged,
    // for a verbatim text that spells no id's text out.
    static bool textBytes(const TwxUuid& id, TwxUuidBytes& bytes);

    bool operator==(const TwxUuidKey& other) const { return bytes_ == other.bytes_ && verbatim_ == other.verbatim_; }
    size_t hash() const { return verbatim_.isEmpty() ? bytes_.hash() : verbatim_.hash(); }

private:
    TwxUuidBytes bytes_;
    // Empty when the bytes are the key.
    toolkit::String verbatim_;
};

struct TwxUuidKeyHash {
    size_t operator()(const TwxUuidKey& key) const { return key.hash(); }
};

} // namespace vantorel::twx
