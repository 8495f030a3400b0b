#pragma once
// How a markup is drawn: a colour for every style, plus a line width, a
// polygon's fill and outline, or an icon with its scale, heading, hot spot
// and optional mask and tint colours. The store keeps styles by id; a
// markup names one by "#" and the id. The exchange formats read and write
// them in KML's style elements, so colours also have KML's text forms.
//
// Kinds: 0 plain style, 1 line, 2 polygon, 3 icon. A class's kind is set by
// its constructor and never changes, so kind and dynamic class agree.
//
// Ownership: styles are owned by the store's style map (which deletes them
// through the virtual destructor) or by whoever created them. clone returns
// a std::unique_ptr; hand it to an owning map with release(). An icon style
// owns its optional colours.
//
// Equality: each class's virtual equals compares every field the class
// has, its bases' included; ids are never compared. Values of different
// classes are never equal. Nothing here throws or fails: malformed colour
// texts fall back to opaque black (see parseColorText).
//
// Threads: none; a style is used from one thread at a time.

#include "toolkit/String.h"

#include <cstdint>
#include <memory>

namespace vantorel::twx {

// Four bytes: alpha, red, green, blue. 255 alpha is opaque.
struct TwxColor {
    uint8_t alpha = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    constexpr TwxColor() = default;
    constexpr TwxColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : alpha(a), red(r), green(g), blue(b) {}

    void assign(const TwxColor& other) { *this = other; }
    // All four bytes equal.
    constexpr bool equals(const TwxColor& other) const {
        return alpha == other.alpha && red == other.red && green == other.green && blue == other.blue;
    }
    constexpr bool operator==(const TwxColor& other) const { return equals(other); }
    constexpr bool operator!=(const TwxColor& other) const { return !equals(other); }
};

// The colour of every new style, line and icon styles included: opaque red.
inline constexpr TwxColor defaultLineColor{255, 255, 0, 0};
// The fill of a new polygon style: opaque white.
inline constexpr TwxColor defaultFillColor{255, 255, 255, 255};
// All four bytes 0: the writers' test for a colour that was never set.
inline constexpr TwxColor noColor{0, 0, 0, 0};

// Hot-spot unit words of the KML form. Readers keep the words as read, so
// an icon style may hold others too.
inline constexpr const char kPixelsUnits[] = "pixels";
inline constexpr const char kFractionUnits[] = "fraction";

class TwxLineStyle;

class TwxStyle {
public:
    // The default annotation colour of the PDF layer: opaque black.
    static constexpr TwxColor defaultColor{255, 0, 0, 0};

    // Kind 0 with the colour and a newly generated id ("TWXUUID-...").
    explicit TwxStyle(const TwxColor& color);
    // Copies every field; a copy of a style whose id is empty gets a newly
    // generated id.
    TwxStyle(const TwxStyle& other);
    // Styles are copied by construction or clone, never assigned: assigning
    // through a base reference would slice.
    TwxStyle& operator=(const TwxStyle&) = delete;
    virtual ~TwxStyle();

    // Same class and equal fields, ids aside.
    virtual bool equals(const TwxStyle& other) const;
    bool differs(const TwxStyle& other) const { return !equals(other); }
    // A new copy of the dynamic class, made by its copy constructor.
    virtual std::unique_ptr<TwxStyle> clone() const;

    int32_t getKind() const { return kind_; }
    const toolkit::String& getId() const { return id; }
    // This style as a line style when it is a line or polygon style, else null.
    TwxLineStyle* asLineStyle();
    const TwxLineStyle* asLineStyle() const;

    // Same kind and all four colour bytes equal: the comparison every
    // class's equals starts from.
    bool sameKindAndColor(const TwxStyle& other) const;

    TwxColor color;
    toolkit::String id;

protected:
    // For subclasses: the kind, the colour and the id as given.
    TwxStyle(int32_t kind, const TwxColor& color, const toolkit::String& id);

    int32_t kind_ = 0;
};

class TwxLineStyle : public TwxStyle {
public:
    static constexpr int32_t kKind = 1;

    // Opaque red, width 1, a newly generated id.
    TwxLineStyle();
    TwxLineStyle(const TwxLineStyle& other);
    ~TwxLineStyle() override;

    // Another line style (not a polygon style) with the same colour and width.
    bool equals(const TwxStyle& other) const override;
    std::unique_ptr<TwxStyle> clone() const override;

    int32_t width = 1;

protected:
    explicit TwxLineStyle(int32_t kind);
    // The line fields alone, for the polygon comparison.
    bool sameLine(const TwxLineStyle& other) const;
};

class TwxPolygonStyle : public TwxLineStyle {
public:
    static constexpr int32_t kKind = 2;

    // A default line style that fills and outlines with opaque white.
    TwxPolygonStyle();
    TwxPolygonStyle(const TwxPolygonStyle& other);
    ~TwxPolygonStyle() override;

    // Another polygon style with equal line fields, fill and outline flags
    // and fill colour.
    bool equals(const TwxStyle& other) const override;
    std::unique_ptr<TwxStyle> clone() const override;

    bool fill = true;
    bool outline = true;
    TwxColor fillColor = defaultFillColor;
};

// A style drawn from a resource of the store's archive, named by href.
// Only its subclasses are made; they set the kind.
class TwxResourceStyle : public TwxStyle {
public:
    ~TwxResourceStyle() override;

    const toolkit::String& getHref() const { return href; }
    // Another style of the same class with the same href and colour.
    bool equals(const TwxStyle& other) const override;
    std::unique_ptr<TwxStyle> clone() const override = 0;

    toolkit::String href;

protected:
    TwxResourceStyle(int32_t kind, const TwxColor& color, const toolkit::String& href, const toolkit::String& id);
    TwxResourceStyle(const TwxResourceStyle& other);
    // Equal href texts, kinds and colours.
    bool sameResource(const TwxResourceStyle& other) const;
};

class TwxIconStyle : public TwxResourceStyle {
public:
    static constexpr int32_t kKind = 3;
    // Headings, scales and hot-spot positions this close are equal.
    static constexpr double kTolerance = 1e-7;

    // Opaque red, scale 1, heading 0, hot spot 0, 0 in pixels, no mask or
    // tint colour; the id is taken as given (empty included).
    TwxIconStyle(const toolkit::String& href, const toolkit::String& id);
    // Copies every field; the optional colours into new owned colours.
    TwxIconStyle(const TwxIconStyle& other);
    ~TwxIconStyle() override;

    // Another icon style with the same href, colour and units, heading,
    // scale and hot spot within kTolerance, and the same optional colours
    // (both absent, or both present and equal).
    bool equals(const TwxStyle& other) const override;
    std::unique_ptr<TwxStyle> clone() const override;

    // The optional colours, null when absent.
    const TwxColor* maskColor() const { return maskColor_.get(); }
    const TwxColor* iconColor() const { return iconColor_.get(); }
    // Replace an optional colour by an owned copy of color.
    void setMaskColor(const TwxColor& color);
    // Sets the tint (iconColor).
    void setColor(const TwxColor& color);

    double heading = 0;
    double scale = 1.0;
    double hotSpotX = 0;
    double hotSpotY = 0;
    toolkit::String xUnits{kPixelsUnits};
    toolkit::String yUnits{kPixelsUnits};

private:
    std::unique_ptr<TwxColor> maskColor_;
    std::unique_ptr<TwxColor> iconColor_;
};

// The store's test for styles it may merge: the same object is equal; a
// null style on either side is not; otherwise the kinds 0 to 3 compare by
// a's full comparison (ids aside) and any other kind is not equal.
bool stylesEqual(const TwxStyle* a, const TwxStyle* b);

// Eight lower-case hexadecimal digits: red, green, blue, alpha.
toolkit::String formatColorText(const TwxColor& color);
// KML's order: alpha, blue, green, red ("ff0000ff" is opaque red).
toolkit::String formatKmlColor(const TwxColor& color);

// Reads red, green and blue from the hexadecimal pairs at characters 0, 2
// and 4 when the text has at least 6 characters, and alpha from the pair
// at 6 when it has exactly 8; whatever is not read stays opaque black
// (alpha 255, red, green, blue 0). Both letter cases are read; a pair that
// is not two hexadecimal digits gives 0 for its byte. Never reads beyond
// the text and does not depend on the locale.
TwxColor parseColorText(const toolkit::String& text);
// Reads KML's order: 8 characters are alpha, blue, green, red; 6 or more
// (other than 8) are blue, green, red, opaque, and characters after the
// sixth are ignored; shorter texts give opaque black. Then as
// parseColorText.
TwxColor parseKmlColor(const toolkit::String& text);

} // namespace vantorel::twx
