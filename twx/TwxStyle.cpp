/*
 * Builds, copies and compares the drawing styles, and turns colours into text and back. Comparison
 * is layered: each class's equals first requires the same dynamic class, then checks its own
 * fields and calls a protected helper for those of its bases. Cloning goes through the copy
 * constructors, so a copy keeps its id unless that was empty. The colour functions share the
 * hexadecimal pair helpers, and the KML reader only reorders its text before passing it to the
 * plain reader.
 */
#include "twx/TwxStyle.h"

#include "twx/TwxUuid.h"

#include <cmath>
#include <typeinfo>

namespace vantorel::twx {

using toolkit::String;

namespace {

String newId() {
    return TwxUuid().toText();
}

bool near(double a, double b) {
    // The bound is inclusive. Values are compared as plain numbers, so headings 0 and 360 differ.
    return std::fabs(a - b) <= TwxIconStyle::kTolerance;
}

bool sameOptional(const TwxColor* a, const TwxColor* b) {
    // With at least one side null, the pointers are equal only when both are null.
    if (!a || !b)
        return a == b;
    return a->equals(*b);
}

std::unique_ptr<TwxColor> copyOf(const TwxColor* color) {
    return color ? std::make_unique<TwxColor>(*color) : nullptr;
}

// The value of a hexadecimal digit (either case), or -1. Code points, not
// bytes: a non-ASCII character is simply no digit.
int hexDigit(uint32_t c) {
    if (c >= '0' && c <= '9')
        return int(c - '0');
    // For example 'b' is 98 - 97 + 10 = 11.
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The byte of the pair at characters index and index + 1, which the caller
// has checked lie within the text; 0 when either is no digit.
uint8_t pairAt(const String& text, unsigned index) {
    const int high = hexDigit(text.charAt(index));
    const int low = hexDigit(text.charAt(index + 1));
    // "1f" gives 1 * 16 + 15 = 31. One bad digit voids the whole pair: "1g" gives 0, not 16.
    return high < 0 || low < 0 ? 0 : uint8_t(high * 16 + low);
}

void appendPair(String& text, uint8_t byte) {
    static const char kDigits[] = "0123456789abcdef";
    // Byte 165 splits into 10 and 5 and is written "a5"; small values keep their leading zero, so
    // each byte adds exactly two characters.
    const char pair[3] = {kDigits[byte >> 4], kDigits[byte & 15], '\0'};
    text += pair;
}

} // namespace

// ---- TwxStyle

TwxStyle::TwxStyle(const TwxColor& color) : TwxStyle(0, color, newId()) {}

// Takes the id as it comes, even empty; the public colour constructor and the line constructors
// pass a generated one.
TwxStyle::TwxStyle(int32_t kind, const TwxColor& color, const String& id) : color(color), id(id), kind_(kind) {}

TwxStyle::TwxStyle(const TwxStyle& other)
    : color(other.color), id(other.id.isEmpty() ? newId() : other.id), kind_(other.kind_) {}

TwxStyle::~TwxStyle() = default;

bool TwxStyle::sameKindAndColor(const TwxStyle& other) const {
    return kind_ == other.kind_ && color.equals(other.color);
}

bool TwxStyle::equals(const TwxStyle& other) const {
    // typeid rather than a cast keeps the comparison symmetric: a polygon style is also a line
    // style, yet neither equals the other.
    return typeid(*this) == typeid(other) && sameKindAndColor(other);
}

std::unique_ptr<TwxStyle> TwxStyle::clone() const {
    // A subclass must override this with its own type, or its clone would be cut down to a plain
    // TwxStyle.
    return std::unique_ptr<TwxStyle>(new TwxStyle(*this));
}

// Kinds 1 and 2 are exactly the line and polygon styles.
TwxLineStyle* TwxStyle::asLineStyle() {
    return dynamic_cast<TwxLineStyle*>(this);
}

const TwxLineStyle* TwxStyle::asLineStyle() const {
    return dynamic_cast<const TwxLineStyle*>(this);
}

// ---- TwxLineStyle

TwxLineStyle::TwxLineStyle() : TwxLineStyle(kKind) {}

// The kind is a parameter so that the polygon constructor can pass its own through to the base.
TwxLineStyle::TwxLineStyle(int32_t kind) : TwxStyle(kind, defaultLineColor, newId()) {}

// Runs the TwxStyle copy constructor, so the rule for empty ids holds here and in the polygon and
// resource styles too.
TwxLineStyle::TwxLineStyle(const TwxLineStyle& other) = default;

TwxLineStyle::~TwxLineStyle() = default;

bool TwxLineStyle::sameLine(const TwxLineStyle& other) const {
    // Does not test the class; equals does that before calling.
    return width == other.width && sameKindAndColor(other);
}

bool TwxLineStyle::equals(const TwxStyle& other) const {
    return typeid(*this) == typeid(other) && sameLine(static_cast<const TwxLineStyle&>(other));
}

std::unique_ptr<TwxStyle> TwxLineStyle::clone() const {
    return std::unique_ptr<TwxStyle>(new TwxLineStyle(*this));
}

// ---- TwxPolygonStyle

TwxPolygonStyle::TwxPolygonStyle() : TwxLineStyle(kKind) {}

TwxPolygonStyle::TwxPolygonStyle(const TwxPolygonStyle& other) = default;

TwxPolygonStyle::~TwxPolygonStyle() = default;

bool TwxPolygonStyle::equals(const TwxStyle& other) const {
    if (typeid(*this) != typeid(other))
        return false;
    // The cast is valid only because the typeid test above has passed.
    const auto& polygon = static_cast<const TwxPolygonStyle&>(other);
    return fill == polygon.fill && outline == polygon.outline && fillColor.equals(polygon.fillColor) &&
           sameLine(polygon);
}

std::unique_ptr<TwxStyle> TwxPolygonStyle::clone() const {
    return std::unique_ptr<TwxStyle>(new TwxPolygonStyle(*this));
}

// ---- TwxResourceStyle

TwxResourceStyle::TwxResourceStyle(int32_t kind, const TwxColor& color, const String& href, const String& id)
    : TwxStyle(kind, color, id), href(href) {}

TwxResourceStyle::TwxResourceStyle(const TwxResourceStyle& other) = default;

TwxResourceStyle::~TwxResourceStyle() = default;

bool TwxResourceStyle::equals(const TwxStyle& other) const {
    return typeid(*this) == typeid(other) && sameResource(static_cast<const TwxResourceStyle&>(other));
}

bool TwxResourceStyle::sameResource(const TwxResourceStyle& other) const {
    // The href is compared as text; the resources themselves are not looked at.
    return href == other.href && sameKindAndColor(other);
}

// ---- TwxIconStyle

TwxIconStyle::TwxIconStyle(const String& href, const String& id)
    : TwxResourceStyle(kKind, defaultLineColor, href, id) {}

// Written out because the owned colours are unique_ptrs, which cannot be copied by default. A new
// field must be added here as well as in equals, or clones will silently lose it.
TwxIconStyle::TwxIconStyle(const TwxIconStyle& other)
    : TwxResourceStyle(other),
      heading(other.heading),
      scale(other.scale),
      hotSpotX(other.hotSpotX),
      hotSpotY(other.hotSpotY),
      xUnits(other.xUnits),
      yUnits(other.yUnits),
      maskColor_(copyOf(other.maskColor())),
      iconColor_(copyOf(other.iconColor())) {}

TwxIconStyle::~TwxIconStyle() = default;

bool TwxIconStyle::equals(const TwxStyle& other) const {
    if (typeid(*this) != typeid(other))
        return false;
    const auto& icon = static_cast<const TwxIconStyle&>(other);
    // Only the four numbers get a tolerance; units, href and colours must match exactly.
    return near(heading, icon.heading) && near(scale, icon.scale) && near(hotSpotX, icon.hotSpotX) &&
           near(hotSpotY, icon.hotSpotY) && xUnits == icon.xUnits && yUnits == icon.yUnits && sameResource(icon) &&
           sameOptional(maskColor(), icon.maskColor()) && sameOptional(iconColor(), icon.iconColor());
}

std::unique_ptr<TwxStyle> TwxIconStyle::clone() const {
    return std::unique_ptr<TwxStyle>(new TwxIconStyle(*this));
}

void TwxIconStyle::setMaskColor(const TwxColor& color) {
    // Deletes the previous colour, so a pointer obtained earlier from maskColor() no longer holds.
    maskColor_ = std::make_unique<TwxColor>(color);
}

void TwxIconStyle::setColor(const TwxColor& color) {
    // Leaves the inherited color member alone; equals compares the two separately.
    iconColor_ = std::make_unique<TwxColor>(color);
}

// ---- Free functions

bool stylesEqual(const TwxStyle* a, const TwxStyle* b) {
    if (a == b)
        return true;
    // Besides rejecting quickly, this ensures both kinds are the same, so the switch need only
    // look at a's.
    if (!a || !b || !a->sameKindAndColor(*b))
        return false;
    switch (a->getKind()) {
    case 0:
    case TwxLineStyle::kKind:
    case TwxPolygonStyle::kKind:
    case TwxIconStyle::kKind:
        return a->equals(*b);
    default:
        // Reached even when kind and colour agree: a new kind needs a case above before such
        // styles can compare equal.
        return false;
    }
}

String formatColorText(const TwxColor& color) {
    // Alpha 128, red 255, green 16, blue 0 gives "ff100080"; formatKmlColor gives "800010ff" for
    // the same colour.
    String text;
    appendPair(text, color.red);
    appendPair(text, color.green);
    appendPair(text, color.blue);
    appendPair(text, color.alpha);
    return text;
}

String formatKmlColor(const TwxColor& color) {
    String text;
    appendPair(text, color.alpha);
    appendPair(text, color.blue);
    appendPair(text, color.green);
    appendPair(text, color.red);
    return text;
}

TwxColor parseColorText(const String& text) {
    TwxColor color{255, 0, 0, 0};
    const unsigned length = text.length();
    // Shorter texts skip both blocks and keep the opaque black set above.
    if (length >= 6) {
        color.red = pairAt(text, 0);
        color.green = pairAt(text, 2);
        color.blue = pairAt(text, 4);
    }
    // Only exactly 8 characters carry alpha; with 7, or with 9 and more, the colour stays opaque
    // and the surplus is ignored.
    if (length == 8)
        color.alpha = pairAt(text, 6);
    return color;
}

TwxColor parseKmlColor(const String& text) {
    const unsigned length = text.length();
    String reordered;
    // "800010ff" becomes "ff100080", read as red 255, green 16, blue 0, alpha 128. The
    // six-character "0010ff" becomes "ff1000", the same colour but opaque.
    if (length == 8)
        reordered = text.substring(6, 2) + text.substring(4, 2) + text.substring(2, 2) + text.substring(0, 2);
    else if (length >= 6)
        reordered = text.substring(4, 2) + text.substring(2, 2) + text.substring(0, 2);
    // For fewer than 6 characters reordered is still empty, which parseColorText turns into opaque
    // black.
    return parseColorText(reordered);
}

} // namespace vantorel::twx
