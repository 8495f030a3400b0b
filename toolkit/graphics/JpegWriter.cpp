#include "toolkit/graphics/JpegWriter.h"

#include <csetjmp>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace vantorel::graphics {

namespace {

// The encoder reports fatal errors by jumping back instead of ending the
// process, and keeps its warnings off the terminal.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
};

void onError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }

void onMessage(j_common_ptr) {}

} // namespace

bool writeJpeg(const DibBitmap& bitmap, FILE* file, int quality) {
    const BitmapInfoHeader& header = bitmap.header;
    const int32_t rows = header.height < 0 ? -header.height : header.height;
    const size_t stride = DibBitmap::rowStride(header.width);
    if (header.bitCount != 24 || header.width <= 0 || rows <= 0 || bitmap.bits.size() < stride * rows)
        return false;

    jpeg_compress_struct encoder;
    ErrorManager errors;
    encoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&encoder);
        return false;
    }
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = static_cast<JDIMENSION>(header.width);
    encoder.image_height = static_cast<JDIMENSION>(rows);
    encoder.input_components = 3;
    // The bitmap's own byte order, so no converted copy is needed.
    encoder.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    // The bitmap's resolution in dots per centimetre.
    encoder.density_unit = 2;
    encoder.X_density = static_cast<UINT16>(header.xPelsPerMeter / 100);
    encoder.Y_density = static_cast<UINT16>(header.yPelsPerMeter / 100);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        // Bottom-up bitmaps store their last row first.
        const JDIMENSION row = header.height < 0 ? encoder.next_scanline : rows - 1 - encoder.next_scanline;
        JSAMPROW rowPointer = const_cast<JSAMPROW>(bitmap.bits.data() + stride * row);
        jpeg_write_scanlines(&encoder, &rowPointer, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return true;
}

} // namespace vantorel::graphics
