#pragma once
// The PROJ coordinate system made from one PROJ text, shared by every
// definition with that text. Systems read from different texts may have
// one PROJ text (EPSG:4258 and a NAD83 WKT both become "+proj=longlat
// +ellps=GRS80 ..."): what they share is only the object PROJ makes from
// it, which carries none of their names, authority codes or axis order.
// Each definition keeps those of its own (CoordSys::Cs).
//
// Made on the creation context (ProjContext.h) under projLock(), and
// destroyed under it when the last definition holding it lets go. Nothing
// throws but allocation.

#include "toolkit/String.h"

#include <memory>

struct PJconsts;

namespace vantorel::geokit {

class ProjCrs {
public:
    // The object PROJ makes from text, or null with PROJ's reason in error.
    explicit ProjCrs(const toolkit::String& text);
    ~ProjCrs();
    ProjCrs(const ProjCrs&) = delete;
    ProjCrs& operator=(const ProjCrs&) = delete;

    // The one living object made from text, or a new one. Texts whose
    // objects all went are forgotten.
    static std::shared_ptr<const ProjCrs> shared(const toolkit::String& text);

    // Null when PROJ refused the text.
    PJconsts* object() const { return object_; }
    // PROJ's reason for refusing the text; empty when it made the object.
    const toolkit::String& error() const { return error_; }

private:
    PJconsts* object_ = nullptr;
    toolkit::String error_;
};

} // namespace vantorel::geokit
