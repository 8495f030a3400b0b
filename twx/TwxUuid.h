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
    // their bytes differ.
    bool equals(const TwxUuid& other) const;
    bool isVerbatim() const { return !verbatim_.isEmpty(); }

protected:
    const char* textPrefix() const override { return kPrefix; }

private:
    toolkit::String verbatim_;
};

} // namespace vantorel::twx
