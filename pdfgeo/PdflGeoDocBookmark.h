#pragma once
// A bookmark of a PDF's outline, bound to its host bookmark. The title is
// read when it is built; the bookmark's action stays in the PDF, so the
// model keeps none. Children are added through PdflGeoDoc::addBookmark,
// never through addChild. Host user-interface thread only.

#include "geokit/GeoDocBookmark.h"
#include "host/PDBookmark.h"
#include "host/PDDoc.h"

namespace vantorel::acrokit {

class PdflGeoDoc;

class PdflGeoDocBookmark : public geokit::GeoDocBookmark {
public:
    // Reads the title (empty when the host has none or raises) and the
    // action; an action that cannot be read is logged with two warnings
    // ("An unsupported action type could not be loaded." and "Bookmark: "
    // with the title). Never raises for a host error.
    PdflGeoDocBookmark(const PdflGeoDoc& doc, host::PDBookmark bookmark);
    ~PdflGeoDocBookmark() override;

    // Always false: a child goes into the PDF through the document.
    bool addChild(geokit::GeoDocBookmark* child) override;
    // No effect: a PDF bookmark keeps its action in the PDF only; the caller
    // keeps the action.
    void setAction(geokit::Action* action) override;

    host::PDBookmark hostBookmark() const { return bookmark_; }
    host::PDDoc hostDocument() const { return hostDocument_; }

private:
    void readTitle();
    void readAction(const PdflGeoDoc& doc);

    host::PDBookmark bookmark_;
    host::PDDoc hostDocument_;
};

} // namespace vantorel::acrokit
