#pragma once
// The content questions a page answers about itself, and the items of
// content a page lists. Each public query forwards to a protected
// counterpart that page classes override; a page without content of its
// own answers false to all three.

namespace vantorel::geokit {

// One item of a page's content; the page owns the items it lists.
class GeoContent {
public:
    virtual ~GeoContent();
};

class HazContent {
public:
    virtual ~HazContent();

    // Whether the page has content within the rectangle (page units).
    bool hasContentIn(int left, int top, int right, int bottom) const {
        return doHasContentIn(left, top, right, bottom);
    }
    // Whether the page has content shown at the zoom factor.
    bool hasContentAtZoom(double zoom) const { return doHasContentAtZoom(zoom); }
    // Whether the page has content of the kind (a number page classes
    // define).
    bool hasContentOfKind(int kind) const { return doHasContentOfKind(kind); }

protected:
    virtual bool doHasContentIn(int left, int top, int right, int bottom) const = 0;
    virtual bool doHasContentAtZoom(double zoom) const = 0;
    virtual bool doHasContentOfKind(int kind) const = 0;
};

} // namespace vantorel::geokit
