#pragma once
// The appearances of the three transient marks of a page view, as form
// XObjects of 15 x 15 units (BBox [0 0 15 15]):
//   location      a grey cross under a black one (the cursor's place),
//   GPS position  a grey plus under a red one,
//   zoom target   a circle and a plus, grey under dark grey and blue.
// Each is one content stream wrapped in "q" ... "Q" that sets line cap 1
// first; its resources hold the graphics states it selects, each of type
// ExtGState with its blend mode ("BM") and "OPM" 0, so that the lighter
// under-stroke screens the page and the upper stroke darkens it.
//
// Each call builds a new indirect stream in the given Cos document (the
// blank template's, libacro/BlankTemplate.h, where libacro/
// Marks.h builds them once per process). Failure: the host's errors pass
// through. Thread: the host's user-interface thread only.

#include "host/Cos.h"

namespace vantorel::libacro {

host::CosObj buildMarkAppearance(host::CosDoc doc);
host::CosObj buildGpsMarkAppearance(host::CosDoc doc);
host::CosObj buildZoomMarkAppearance(host::CosDoc doc);

} // namespace vantorel::libacro
