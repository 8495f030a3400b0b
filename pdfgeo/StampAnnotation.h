#pragma once
// A new "Stamp" annotation whose appearance is one page of a stamp library,
// drawn as a form XObject scaled into the annotation's rectangle.
//
// The annotation is an indirect dictionary of the target page's document,
// added last to the page's "Annots" (the host tells notify::AnnotAdded);
// its appearance comes from setAppearanceFromPage (FormXObjects.h), rotation
// 0. Failures are host errors raised to the caller; what was already put
// into the document stays. Host user-interface thread only.

#include "host/Fixed.h"
#include "host/PDDoc.h"

namespace vantorel::pdflkit {

// rect is the annotation's rectangle in the target page's space (left,
// top, right, bottom); stampPage is a page of another (or the same) open
// document. Answers the new annotation.
host::PDAnnot createStampAnnotation(host::PDPage targetPage, const host::FixedRect& rect, host::PDPage stampPage);

} // namespace vantorel::pdflkit
