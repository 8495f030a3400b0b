#pragma once
// The coordinate systems a markup store keeps by id: an EPSG code or a
// definition text (well-known text, mostly). Markups refer to one as "#"
// followed by its id text.
//
// Ownership: an entry belongs to the store's map; markups and converters
// work on copies or clones. Nothing here throws.
//
// Threads: none; an entry is used from one thread at a time.

#include "toolkit/String.h"
#include "twx/TwxUuid.h"

#include <cstdint>
#include <memory>

namespace vantorel::toolkit {
class WktCoordSys;
}

namespace vantorel::twx {

class TwxCoordSys {
public:
    enum Type : int32_t { kNone = 0, kDefinition = 1, kEpsg = 2 };

    // A new id, no code, type kNone.
    TwxCoordSys();
    // A new id with the given type and code.
    TwxCoordSys(int32_t typeValue, const toolkit::String& codeValue);
    // A new id; the type is read from the text, leading white space aside:
    // - a text whose first character is not an ASCII letter (a number, a
    //   PROJ definition, an empty text) is an EPSG code, the whole text;
    // - a text that begins with "epsg" in any case is an EPSG code, the part
    //   after its first ':' (the whole text when it has none);
    // - any other text is a definition.
    explicit TwxCoordSys(const toolkit::String& text);
    // Copies the id too.
    TwxCoordSys(const TwxCoordSys& other);
    TwxCoordSys& operator=(const TwxCoordSys&) = delete;
    virtual ~TwxCoordSys();

    virtual std::unique_ptr<TwxCoordSys> clone() const;
    // Copies id, code and type.
    void assign(const TwxCoordSys& other);

    toolkit::String getIdText() const { return id.toText(); }
    // The code without tabs, line feeds and NULs, trimmed; for an EPSG code
    // "EPSG:" and the code.
    toolkit::String toSrsText() const;
    // Two definitions that both read as well-known text and describe the
    // same system are equal whatever their wording; otherwise equal types
    // and equal code texts. Ids are not compared.
    bool equals(const TwxCoordSys& other) const;

    TwxUuid id;
    toolkit::String code;
    int32_t type = kNone;
};

// True when the text is not empty and reads as one well-known-text
// coordinate system with nothing after it.
bool isValidSrsText(const toolkit::String& text);

// The system the whole text describes as well-known text, owned by the
// caller; null when the text does not read as one.
std::unique_ptr<toolkit::WktCoordSys> readWktCoordSys(const toolkit::String& text);

} // namespace vantorel::twx
