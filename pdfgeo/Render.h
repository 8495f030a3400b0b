#pragma once
// Draws one page of a PDF into a JPEG file: the markup converter turns a
// stamp page into the image of a markup with it. One renderer serves one
// file and page: construct, init, drawPage, destroy.
//
// Failures of init and of drawing reach the caller as
// common::AdHocException; the destructor ignores every failure. Host
// user-interface thread only.

#include "host/PDDoc.h"
#include "host/PDOptionalContent.h"
#include "toolkit/String.h"

#include <cstdint>
#include <memory>

namespace vantorel::graphics {
class CanvasW32;
}

namespace vantorel::pdflkit {
class RoPdf;
}

namespace vantorel::acrokit {

class Render {
public:
    // What writePageImage draws: a size of 0 takes the page box's size in
    // points (truncated) plus one, a quality of 0 takes 100.
    struct ImageRequest {
        int32_t height = 0;
        int32_t width = 0;
        int32_t quality = 0;
        toolkit::String imagePath;
    };

    Render();
    ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Opens the file (owned by the renderer) and sets the page. Throws
    // "Unable to open PDF document or page in Render::init()" when either
    // fails.
    bool init(const toolkit::String& path, int32_t pageIndex);
    // False without a document, for a negative index, or when the host has no
    // such page; true at once, without asking the host, for the current page.
    bool setPage(int32_t pageIndex);
    // Writes the current page at one pixel per point (plus one) as a JPEG of
    // quality 100.
    bool drawPage(const toolkit::String& imagePath);
    // False for an empty path and when the file cannot be written; drawing
    // failures throw as drawRegion does.
    bool writePageImage(const ImageRequest& request);
    // Draws the region (points, page space) scaled onto the whole canvas.
    // Throws "Unable to draw PDF page content in Render::drawPage()" when the
    // host cannot draw the page.
    void drawRegion(graphics::CanvasW32& canvas, double x0, double y0, double x1, double y1);

    host::PDDoc document() const;
    int32_t pageIndex() const { return pageIndex_; }

private:
    void releasePage();
    void drawOnce(const host::FixedMatrix& matrix, graphics::CanvasW32& canvas);
    bool hostAllowsRetry() const;

    std::unique_ptr<pdflkit::RoPdf> document_;
    toolkit::String path_;
    int32_t pageIndex_ = -1;
    host::PDPage page_;
    bool ownsPage_ = false;
    host::PDOCContext ocContext_;
    // The page box in points.
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool retried_ = false;
};

} // namespace vantorel::acrokit
