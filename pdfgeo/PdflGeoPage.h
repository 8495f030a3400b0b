#pragma once
// The geo page of one page of a PDF: while it is built it asks every map-frame
// provider whose kind the document's encodings mask selects for the page's
// map frames, drops a HYX map frame that only repeats an ISO one, fixes the
// order in which the page lists them (the reverse of the reading order,
// unless the page's info record stores one), and keeps the host page for
// its whole life. Pages built from page options have no host page.
//
// Nothing here throws for bad PDF content; a page of a document that failed
// to open has no map frames. Host user-interface thread only.

#include "geokit/GeoPage.h"
#include "geokit/GeoPageOpts.h"
#include "geokit/MapframeOpts.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdfTransforms.h"

#include <memory>
#include <vector>

namespace vantorel::acrokit {

class PdflGeoDoc;
class PdflMapframe;

// The options with which georegistration asks a PDF page for a new map frame.
class PdflMapframeOpts : public geokit::MapframeOpts {
public:
    using MapframeOpts::MapframeOpts;
    PdflMapframeOpts(const PdflMapframeOpts&) = default;
    ~PdflMapframeOpts() override;
};

// A host page held over a block that may throw; released when the holder goes.
class PdPageHolder {
public:
    PdPageHolder() = default;
    PdPageHolder(const PdPageHolder&) = delete;
    PdPageHolder& operator=(const PdPageHolder&) = delete;
    ~PdPageHolder();

    // Releases a page held before, then acquires page index of the document
    // (host errors pass through).
    void acquire(host::PDDoc doc, int index);
    host::PDPage page() const { return page_; }
    // Releases the page now; a page of a document already closed is only
    // forgotten.
    void release();

private:
    host::PDPage page_;
};

class PdflGeoPage : public geokit::GeoPage {
public:
    // Page index (0-based) of the document, with its map frames read. A
    // document without a host document gives a page without host page, map
    // frames and box.
    PdflGeoPage(PdflGeoDoc* document, int index);
    // A new page that is not in the PDF: options' number 1-based, -1 the last
    // page; a number outside the document is logged ("The page number is out
    // of range.") and leaves the page without a box.
    PdflGeoPage(PdflGeoDoc* document, const geokit::GeoPageOpts& opts);
    // Releases the host page, then the map frames go with the base.
    ~PdflGeoPage() override;

    // The host's 0-based number of the host page; -1 without one.
    int pageNumber() const override;
    // The document is valid and holds the page number.
    bool isValid() const;
    // The host page's boxes as left, top, right, bottom; zeros without a host
    // page.
    pdflkit::DoubleRect cropBox() const;
    pdflkit::DoubleRect mediaBox() const;
    // Stores the page box (kept as left, top, right, bottom) and clears the
    // page-box flag.
    void setBoxAndReset(double left, double top, double right, double bottom);
    // Only PDF map frames.
    bool acceptsMapframe(const geokit::Mapframe& mapframe) const override;
    // Kind 1 a HYX map frame, kind 2 an ISO one, kind 3 a 3-D one; null for
    // any other kind. The caller (addMapframe) files it.
    geokit::Mapframe* createMapframe(const geokit::MapframeOpts& opts) override;
    // Gives the index-th (0-based) 3-D annotation of the page that no valid
    // map frame georeferences yet to the new map frame: records the
    // identifier in it and answers true. A map frame with an error text that
    // the annotation names is removed from the page on the way. False when
    // there is no such annotation; host errors are logged and give false.
    using geokit::GeoPage::find3dAnnotation;
    bool find3dAnnotation(int index, const toolkit::Uuid& mapframeId);
    // The stored size of a text: its length in bytes plus the terminating
    // zero.
    int holderKind(const toolkit::String& text) const;
    // Fixed answers of PDF pages.
    bool noResult() const { return false; }
    double zeroValue() const { return 0.0; }

    PdflGeoDoc* pdfDocument() const { return pdfDocument_; }
    // Null for a page built from options or of a document that failed to open.
    host::PDPage hostPage() const { return hostPage_.page(); }
    // The host document; null when the document failed to open.
    host::PDDoc hostDocument() const;
    // Lets go of the host page before its document closes.
    void releaseHostPage() { hostPage_.release(); }

    // Whether the new map frame stays beside the existing one: false only
    // for a HYX map frame whose neatline agrees point by point with an ISO
    // one's (over the shorter of the two) and whose datum, projection and
    // ellipsoid names equal that one's.
    static bool isDistinctFrom(const PdflMapframe& added, const PdflMapframe& existing);

private:
    // Runs the selected providers and files what they read; the load order
    // receives the filed identifiers, reversed at the end.
    void loadMapframes(geokit::UuidList& loadOrder, int mask);
    // Files the map frame unless it repeats one filed before or is invalid.
    void addLoadedMapframe(geokit::UuidList& loadOrder, std::vector<const PdflMapframe*>& filed,
                           std::unique_ptr<PdflMapframe> mapframe);
    // The page's "PXRW:Info" record: producer texts and a stored order.
    void readPageInfo(geokit::UuidList& loadOrder);
    pdflkit::DoubleRect hostBox(bool crop) const;

    PdflGeoDoc* pdfDocument_;
    PdPageHolder hostPage_;
};

} // namespace vantorel::acrokit
