#pragma once
// One polygon, as a rule a map frame's neatline, shown on the front page
// view by inverted drawing: filled, or as a closed outline. Drawing the same
// polygon again erases it (inverted drawing toggles the pixels), so the
// highlighter keeps the polygon it last drew and owners erase with redraw()
// before they drop it or change the page. A page-view drawing procedure,
// registered under this highlighter as client data, draws the stored
// polygon once after every repaint of a page view, so a repaint always ends
// with the outline shown. Several highlighters can live at once; each
// unregisters only its own procedure.
//
// Drawing always goes to the front document's page view (libacro::
// activePageView), whichever view the host repaints; without one nothing is
// drawn and nothing fails. Host errors from setPolygon and redraw pass to
// the caller; the drawing procedure swallows them (it runs inside the host's
// repaint).
//
// Owned by the window that created it. Thread: the host's user-interface
// thread only.

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Fixed.h"

#include <cstdint>
#include <vector>

namespace yanal {
class Polygon;
}

namespace vantorel::viewtools {

class AnnotHighlighter {
public:
    // Registers the drawing procedure; nothing is stored or drawn yet.
    explicit AnnotHighlighter(bool outlineOnly);
    // Unregisters this highlighter's procedure and repaints the front page
    // view whole, so no trace of the outline stays.
    ~AnnotHighlighter();
    AnnotHighlighter(const AnnotHighlighter&) = delete;
    AnnotHighlighter& operator=(const AnnotHighlighter&) = delete;

    // page: the page the outline lies on, -1 for whatever page the front
    // page view shows. Erases a stored outline that is shown (also when the
    // new one is the same), then stores the outline's points (page space, z
    // unused) and draws them. An empty outline only erases; the stored
    // points stay, so the next repaint shows them again.
    void setPolygon(int32_t page, const yanal::Polygon& outline);
    // Draws the stored outline once more on the page the front page view
    // shows, without setting the colour or the page: erases an outline that
    // is on screen. Nothing without stored points or front page view.
    void redraw();

    // The stored outline, as host fixed-point page points; empty at first.
    const std::vector<host::FixedPoint>& points() const { return points_; }
    int32_t count() const { return static_cast<int32_t>(points_.size()); }
    bool outlineOnly() const { return outlineOnly_; }
    int32_t page() const { return page_; }

private:
    // The registered procedure: draws the highlighter given as client data,
    // ignoring the page view repainted and its update rectangle.
    static void drawProc(host::AVPageView view, const host::AVDevRect& update, void* clientData);
    // Stores the outline's points converted to host fixed point.
    void copyOutline(const yanal::Polygon& outline);
    // Draws the stored outline on the front page view, with page_ made its
    // current page for the draw only (unless -1) and the highlight colour.
    void draw();
    // The inverted polygon or outline of the stored points on the view, in
    // the page the view calls current now.
    void invertStoredOutline(host::AVPageView view) const;

    std::vector<host::FixedPoint> points_;
    bool outlineOnly_;
    int32_t page_ = -1;
};

} // namespace vantorel::viewtools
