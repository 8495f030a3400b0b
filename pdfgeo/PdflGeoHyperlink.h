#pragma once
// A hyperlink of a PDF: the model's hyperlink bound to its host link
// annotation, which is null for a link made from a record and not yet in
// the PDF.

#include "geokit/GeoHyperlink.h"
#include "host/PDDoc.h"

namespace vantorel::acrokit {

class PdflGeoHyperlink : public geokit::GeoHyperlink {
public:
    // Copies the record and takes ownership of its two actions, as every
    // hyperlink does; the host annotation is null.
    explicit PdflGeoHyperlink(const geokit::GeoHyperlinkRecord& record);
    ~PdflGeoHyperlink() override;

    host::PDAnnot hostAnnot() const { return hostAnnot_; }

private:
    host::PDAnnot hostAnnot_;
};

} // namespace vantorel::acrokit
