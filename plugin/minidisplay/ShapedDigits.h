#pragma once
// One shaping for the readout texts that differ only in their digits.
//
// Shaping a text (pango's itemising and HarfBuzz) is most of what drawing a
// changed readout text costs, and from move to move a readout's texts
// differ only in their digits ("15 00.764 E", "15 00.771 E"). Where the
// font draws each digit as one glyph of one width, unpositioned by its
// neighbours, every such text is the text of its shape (its digits as
// zeros) shaped once, with the digits' glyphs written in: the same glyphs
// at the same places as a shaping of the text itself gives. Whether the
// font does is found out, not assumed: once for the digits (each alone and
// every ordered pair of them) and once per shape (the shape with each
// digit in every place), and a text whose shape fails is shaped on its own.
//
// Ownership: the layouts it hands out are its own, valid until the next
// shapeFor or reset. Thread: the user-interface thread.

#include <string>
#include <unordered_map>

typedef struct _PangoLayout PangoLayout;

namespace vantorel::orvanta::MiniDisplays {

class ShapedDigits {
public:
    // model gives the font and context (the control's own layout).
    explicit ShapedDigits(PangoLayout* model);
    ~ShapedDigits();
    ShapedDigits(const ShapedDigits&) = delete;
    ShapedDigits& operator=(const ShapedDigits&) = delete;

    // The laid-out layout of the shape of text (UTF-8), to draw text with
    // once writeDigits wrote its digits in; null when the text has no digit
    // or must be shaped on its own.
    PangoLayout* shapeFor(const std::string& text);
    // Writes the digits of text into layout (shapeFor's for that text).
    void writeDigits(PangoLayout* layout, const std::string& text) const;
    // Forgets what it found: a new font.
    void reset();

private:
    bool digitsFit();
    void forgetShapes();
    bool shapeFits(const std::string& shape, PangoLayout* layout);

    PangoLayout* model_;
    enum class Digits { Unknown, Fit, Unfit } digits_ = Digits::Unknown;
    unsigned glyphs_[10] = {};
    // Laid-out shapes (null: the shape failed), at most kKeptShapes.
    static constexpr std::size_t kKeptShapes = 32;
    std::unordered_map<std::string, PangoLayout*> shapes_;
};

} // namespace vantorel::orvanta::MiniDisplays
