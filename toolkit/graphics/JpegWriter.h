#pragma once
// JPEG encoding of a 24-bit bitmap.

#include "toolkit/graphics/DibBitmap.h"

#include <cstdio>

namespace vantorel::graphics {

// Writes the bitmap to the open file at that quality (1..100). False when the
// encoder fails; it never prints or exits.
bool writeJpeg(const DibBitmap& bitmap, FILE* file, int quality);

} // namespace vantorel::graphics
