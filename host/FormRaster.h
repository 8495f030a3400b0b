#pragma once
// A form XObject drawn as pixels, for painting it over a page view: the form
// is scaled so that its bounding box (as its /Matrix places it) fills a
// device rectangle, and drawn the way pages are drawn (host/PDRender.h).
// Its transparent parts stay transparent: it is drawn once on black and once
// on white paper, and PageCanvas::composite works out from the two how much
// of what lies below shows through. That is exact for normal compositing,
// the Multiply and Screen blend modes, and Darken and Lighten of black and
// white (as the marks use them); other blend modes come out approximately.
//
// User-interface thread only.

#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/PDRender.h"

#include <memory>

namespace host {

// The longest side of a rectangle a form is drawn into; larger ones are not
// drawn (no mark or marker comes near it).
constexpr int MaxFormSide = 16384;

struct FormPicture {
    RgbRaster overBlack;
    RgbRaster overWhite;
};

// The part `part` (pixels of the rectangle, origin at its top-left; within
// 0..width, 0..height) of the form drawn into a width × height rectangle.
// Pictures are kept for the last few forms, sizes and parts drawn, until the
// form's document changes. Null when there is nothing to draw: an empty
// part, a side above MaxFormSide, or a bounding box of no area. Raises
// errors::ObjectKind for an object that is no stream, errors::DocumentClosed
// when its document closed, and errors::DrawFailed (or the error of the
// copy) when the form cannot be drawn.
std::shared_ptr<const FormPicture> formPicture(CosObj form, int width, int height, const AVDevRect& part);

} // namespace host
