#pragma once
// 128-bit identifiers of map frames, markups, store records and documents.
// Markups are matched across documents and files by this identifier alone,
// so new values must not repeat across threads, processes or machines.
//
// Layout of a generated value (fields in text order):
//   data1     the time in seconds since 1970
//   data2     low 16 bits of the per-second counter
//   data3     bits 16 to 27 of the counter, version nibble 1 (0x1000)
//   data4[0]  6 random bits, variant bits 10 (0x80)
//   data4[1]  8 random bits
//   data4[2..7] the first network adapter's address (a random multicast
//             address when the machine has none)
// The text forms are upper-case hexadecimal, with and without dashes.

#include "toolkit/String.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace vantorel::toolkit {

class Uuid {
public:
    // A new identifier.
    Uuid();
    // An empty text gives the null identifier when nullOnFailure is set and
    // a new identifier otherwise; any other text is parsed. A text that is
    // not an identifier gives the null identifier and is kept as the
    // unparsed text.
    Uuid(const String& text, bool nullOnFailure);
    // Copy the 16 bytes only.
    Uuid(const Uuid& other);
    Uuid& operator=(const Uuid& other);
    virtual ~Uuid();

    // The null identifier, 00000000-0000-0000-0000-000000000000.
    static const Uuid& null();

    // The 16 bytes alike.
    bool operator==(const Uuid& other) const {
        return data1_ == other.data1_ && data2_ == other.data2_ && data3_ == other.data3_ &&
               std::memcmp(data4_, other.data4_, sizeof data4_) == 0;
    }
    bool operator!=(const Uuid& other) const { return !(*this == other); }
    // -1, 0 or 1 by the first differing field: data1, data2, data3, then
    // the bytes of data4.
    int compare(const Uuid& other) const;

    // Form 0 with dashes, form 1 the 32 digits alone.
    const String& text(int index = 0) const;
    std::string toStdString() const;

    // Reads the 36-character dashed form (38 in braces), the 32-digit form
    // or the 16-digit form ("0x" allowed; data4 becomes zero). Each group is
    // read up to its first non-hexadecimal character. Any other length is a
    // failure: the value becomes null when nullOnFailure is set and stays
    // otherwise, and the text is kept as the unparsed text. Returns whether
    // the text had an identifier's length.
    bool parse(const String& text, bool nullOnFailure);

    uint32_t data1() const { return data1_; }
    uint16_t data2() const { return data2_; }
    uint16_t data3() const { return data3_; }
    const uint8_t* data4() const { return data4_; }
    // The last text that failed to parse ("" when none did).
    const std::string& unparsedText() const;

    // djb2 of text(0), for hash maps.
    uint32_t hash() const { return text(0).hash(); }

protected:
    // Rebuilds text form 0 or 1 (see text) from the 16 bytes, after
    // textPrefix().
    void updateText(int form) const;
    // What both text forms begin with: nothing here.
    virtual const char* textPrefix() const { return ""; }
    // A text a subclass keeps beside the value ("" when none), held with the
    // other rarely used texts. Copies of the 16 bytes leave it behind: a
    // subclass that keeps one copies it itself.
    const String& keptText() const;
    void setKeptText(const String& text);

private:
    // What few identifiers need: the form without dashes, the text that
    // last failed to parse and a subclass's kept text. One pointer keeps
    // the many identifiers of a store small.
    struct Rare {
        String dashless;
        std::string unparsed;
        String kept;
    };

    void generate();
    void setNull();
    // Empties the texts made from the previous value (a changed value
    // makes them again when asked).
    void forgetTexts();
    // The rare part, made when first needed.
    Rare& rare() const;
    String& textSlot(int form) const { return form == 1 ? rare().dashless : dashed_; }

    // Form 0, made when first asked for.
    mutable String dashed_;
    uint32_t data1_ = 0;
    uint16_t data2_ = 0;
    uint16_t data3_ = 0;
    uint8_t data4_[8] = {};
    // Null until form 1 is asked for or a text fails to parse.
    mutable std::unique_ptr<Rare> rare_;
};

// The matcher of identifier-pointer lists: compare, where two nulls match
// and a null sorts before any identifier.
int compareUuidPointers(const Uuid* a, const Uuid* b);

} // namespace vantorel::toolkit

namespace std {
template <>
struct hash<vantorel::toolkit::Uuid> {
    size_t operator()(const vantorel::toolkit::Uuid& id) const { return id.hash(); }
};
} // namespace std
