#pragma once
// A reference from one record to another: a location (a file or document,
// empty for "this store") and the referred record's id text, written as
// location "#" id. Markups name their style and coordinate system as "#"
// and the id.

#include "toolkit/String.h"

namespace vantorel::twx {

class TwxRef {
public:
    TwxRef() = default;
    // Splits at the first "#": location before, id after; a text without
    // "#" is all location.
    explicit TwxRef(const toolkit::String& text);
    TwxRef(const toolkit::String& location, const toolkit::String& id) : location_(location), id_(id) {}

    // The reference to a record of this store: "#" and its id.
    static TwxRef local(const toolkit::String& id) { return TwxRef(toolkit::String(), id); }
    // The text of local(id), "#" and id. The last few made on the calling
    // thread are handed out again, sharing their text: a read gives its
    // markups and records a few styles, systems and schemas in turn, and
    // each would otherwise hold a text of its own.
    static toolkit::String localText(const toolkit::String& id);

    const toolkit::String& location() const { return location_; }
    const toolkit::String& id() const { return id_; }
    // location, then "#" and id when id is not empty.
    toolkit::String toText() const;

private:
    toolkit::String location_;
    toolkit::String id_;
};

} // namespace vantorel::twx
