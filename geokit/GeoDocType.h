#pragma once
// The description of the program that produced a document or one of its
// georeferencing encodings. Documents fill it; map frames carry their
// document's description as their producer.

#include "toolkit/String.h"
#include "toolkit/VersionNumber.h"

namespace vantorel::geokit {

using toolkit::String;
using toolkit::VersionNumber;

class GeoDocType {
public:
    GeoDocType() = default;
    GeoDocType(const GeoDocType&) = default;
    GeoDocType& operator=(const GeoDocType&) = default;
    virtual ~GeoDocType();

    // Copies every field of other.
    void assign(const GeoDocType& other) { *this = other; }

    // Two free texts whose meaning belongs to the document classes that
    // fill them.
    String text1;
    String text2;
    // The producing program's version.
    VersionNumber version;
    String creatorName;
    String vendorName;
    // Two further free texts of the document classes.
    String text5;
    String text6;
};

} // namespace vantorel::geokit
