/*
 * Lets texts that differ only in digits share one pango layout. shapeFor turns the digits into
 * zeros, has digitsFit check the font and shapeFits check the shape, and keeps the resulting
 * layout under that shape. Because the layout is shared, it may still hold the digits of an
 * earlier text, so writeDigits must run with the current text before each drawing. The glyph
 * numbers it writes come from digitsFit, and both they and the layouts hold for one font only,
 * until reset.
 */
#include "plugin/minidisplay/ShapedDigits.h"

#include <pango/pango.h>

#include <vector>

namespace vantorel::orvanta::MiniDisplays {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One glyph of a layout: the byte of the text it draws, and what it is.
struct Glyph {
    int byte;
    PangoGlyphInfo info;
};

// Collects glyphs line by line and run by run in pango's visual order. A cluster index counts from
// its run's start, so the run's offset is added to get a byte of the whole text.
std::vector<Glyph> glyphsOf(PangoLayout* layout) {
    std::vector<Glyph> glyphs;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
            const auto* item = static_cast<PangoGlyphItem*>(run->data);
            for (int i = 0; i < item->glyphs->num_glyphs; ++i)
                glyphs.push_back({item->item->offset + item->glyphs->log_clusters[i], item->glyphs->glyphs[i]});
        }
    return glyphs;
}

PangoLayout* laidOut(PangoLayout* model, const std::string& text) {
    PangoLayout* layout = pango_layout_copy(model);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    // Asking for the extents makes pango lay the text out here, not at first use.
    pango_layout_get_extents(layout, nullptr, nullptr);
    return layout;
}

bool samePlace(const PangoGlyphInfo& a, const PangoGlyphInfo& b) {
    return a.geometry.width == b.geometry.width && a.geometry.x_offset == b.geometry.x_offset &&
           a.geometry.y_offset == b.geometry.y_offset;
}

} // namespace

ShapedDigits::ShapedDigits(PangoLayout* model) : model_(model) {}

ShapedDigits::~ShapedDigits() { reset(); }

// Must follow a font change on the model: kept layouts are copies with the old font's shaping.
// glyphs_ may stay stale, since digitsFit fills it again before shapeFor hands out another layout.
void ShapedDigits::reset() {
    forgetShapes();
    digits_ = Digits::Unknown;
}

void ShapedDigits::forgetShapes() {
    for (auto& [shape, layout] : shapes_)
        if (layout)
            g_object_unref(layout);
    shapes_.clear();
}

// Each digit is one glyph, all of one width, and none is moved or
// narrowed beside another: "0123456789" gives the digits' glyphs, and
// "000102…9899" holds every ordered pair of digits.
bool ShapedDigits::digitsFit() {
    if (digits_ != Digits::Unknown)
        return digits_ == Digits::Fit;
    std::string pairs = "0123456789";
    for (char a = '0'; a <= '9'; ++a)
        for (char b = '0'; b <= '9'; ++b)
            pairs += {a, b};
    PangoLayout* layout = laidOut(model_, pairs);
    const std::vector<Glyph> glyphs = glyphsOf(layout);
    g_object_unref(layout);
    // The text is 210 ASCII bytes (10 digits, then 100 pairs), so equal counts let i index both
    // glyphs and bytes. A ligature or a digit of several glyphs fails here or at the byte test
    // below.
    bool fit = glyphs.size() == pairs.size();
    for (std::size_t i = 0; fit && i < glyphs.size(); ++i) {
        const PangoGlyphInfo& info = glyphs[i].info;
        if (i < 10)
            glyphs_[i] = info.glyph;
        // For the first ten glyphs the glyph test compares a value with itself; from i = 10 on it
        // shows that a digit keeps its glyph beside any neighbour. Kerning would show as a
        // different width or an offset.
        fit = glyphs[i].byte == static_cast<int>(i) && info.glyph == glyphs_[pairs[i] - '0'] &&
              info.geometry.width == glyphs[0].info.geometry.width && info.geometry.x_offset == 0 &&
              info.geometry.y_offset == 0;
    }
    digits_ = fit ? Digits::Fit : Digits::Unfit;
    return fit;
}

// The shape with each digit in every one of its places shapes to the same
// glyphs at the same places, but for the digits' own glyphs.
bool ShapedDigits::shapeFits(const std::string& shape, PangoLayout* layout) {
    const std::vector<Glyph> glyphs = glyphsOf(layout);
    // The bytes index shape further down, so one outside it rejects the shape first.
    for (const Glyph& glyph : glyphs)
        if (glyph.byte < 0 || glyph.byte >= static_cast<int>(shape.size()))
            return false;
    // One digit fills all places at a time: "00.0 E" is tried as "11.1 E", "22.2 E" and so on.
    // This tests digits beside the shape's other characters; mixed digits side by side were
    // covered by digitsFit.
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::string text = shape;
        for (char& c : text)
            if (c == '0')
                c = digit;
        PangoLayout* other = laidOut(model_, text);
        const std::vector<Glyph> otherGlyphs = glyphsOf(other);
        g_object_unref(other);
        if (otherGlyphs.size() != glyphs.size())
            return false;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const Glyph& a = glyphs[i];
            const Glyph& b = otherGlyphs[i];
            const bool isDigitGlyph = shape[a.byte] == '0';
            if (a.byte != b.byte || !samePlace(a.info, b.info) ||
                b.info.glyph != (isDigitGlyph ? glyphs_[digit - '0'] : a.info.glyph))
                return false;
        }
    }
    return true;
}

PangoLayout* ShapedDigits::shapeFor(const std::string& text) {
    std::string shape = text;
    bool digits = false;
    for (char& c : shape)
        if (isDigit(c)) {
            c = '0';
            digits = true;
        }
    if (!digits || !digitsFit())
        return nullptr;
    const auto found = shapes_.find(shape);
    if (found != shapes_.end())
        return found->second;
    // At the limit everything is dropped at once, which frees layouts handed out earlier; callers
    // must use the one returned now.
    if (shapes_.size() >= kKeptShapes)
        forgetShapes();
    PangoLayout* layout = laidOut(model_, shape);
    if (!shapeFits(shape, layout)) {
        g_object_unref(layout);
        layout = nullptr;
    }
    // A failed shape is stored as null, so later texts of that shape get their answer from the map
    // without ten more shapings.
    shapes_.emplace(shape, layout);
    return layout;
}

// Changes only glyph numbers inside the laid-out runs; widths and positions stay, so pango does
// not shape again. With text "15.7", the glyph at byte 1 becomes that of 5, while the one for the
// point is left alone.
void ShapedDigits::writeDigits(PangoLayout* layout, const std::string& text) const {
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
            auto* item = static_cast<PangoGlyphItem*>(run->data);
            for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
                const std::size_t byte = item->item->offset + item->glyphs->log_clusters[i];
                const char c = byte < text.size() ? text[byte] : '\0';
                if (isDigit(c))
                    item->glyphs->glyphs[i].glyph = glyphs_[c - '0'];
            }
        }
}

} // namespace vantorel::orvanta::MiniDisplays
