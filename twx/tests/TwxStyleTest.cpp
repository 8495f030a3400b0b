/*
 * Pins down how styles are created, compared, copied and cloned, and how colours turn into text
 * and back. Style equality is tested through the virtual members and through stylesEqual, which
 * also takes null pointers; ids never count in it, while the class does. Copying is tested through
 * constructors and clone, with care for ids and for the optional icon colours that each icon holds
 * for itself. The colour tests run one table through two byte orders, the plain one and the KML
 * one.
 */
#include "twx/TwxMap.h"
#include "twx/TwxStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantorel::twx {
namespace {

using toolkit::String;

// The components are alpha, red, green, blue, so opaque red is 255, 255, 0, 0 and not the
// red-first order of the plain text form.
const TwxColor kOpaqueRed{255, 255, 0, 0};
const TwxColor kOpaqueWhite{255, 255, 255, 255};
const TwxColor kOpaqueBlack{255, 0, 0, 0};

TEST(TwxStyle, NewStylesHaveTheirDefaultsAndGeneratedIds) {
    const TwxLineStyle line;
    EXPECT_EQ(TwxLineStyle::kKind, line.getKind());
    EXPECT_EQ(kOpaqueRed, line.color);
    EXPECT_EQ(1, line.width);

    const TwxPolygonStyle polygon;
    EXPECT_EQ(TwxPolygonStyle::kKind, polygon.getKind());
    EXPECT_EQ(kOpaqueRed, polygon.color);
    EXPECT_EQ(1, polygon.width);
    EXPECT_TRUE(polygon.fill);
    EXPECT_TRUE(polygon.outline);
    EXPECT_EQ(kOpaqueWhite, polygon.fillColor);

    // The only style here built with an id of its own, which is why the check for generated ids
    // further down leaves it out.
    const TwxIconStyle icon("pin.png", "TWXUUID-given");
    EXPECT_EQ(TwxIconStyle::kKind, icon.getKind());
    EXPECT_EQ(kOpaqueRed, icon.color);
    EXPECT_EQ(String("pin.png"), icon.getHref());
    EXPECT_EQ(String("TWXUUID-given"), icon.getId());
    EXPECT_EQ(1.0, icon.scale);
    EXPECT_EQ(0.0, icon.heading);
    EXPECT_EQ(0.0, icon.hotSpotX);
    EXPECT_EQ(0.0, icon.hotSpotY);
    EXPECT_EQ(String("pixels"), icon.xUnits);
    EXPECT_EQ(String("pixels"), icon.yUnits);
    // The two optional colours are null until set, which is different from being set to some
    // default colour.
    EXPECT_EQ(nullptr, icon.maskColor());
    EXPECT_EQ(nullptr, icon.iconColor());

    // The base class can stand alone: its kind is 0, and its default colour is black where the
    // derived styles start out red.
    const TwxStyle plain(TwxStyle::defaultColor);
    EXPECT_EQ(0, plain.getKind());
    EXPECT_EQ(kOpaqueBlack, plain.color);
    EXPECT_EQ(TwxColor(0, 0, 0, 0), noColor);
    EXPECT_EQ(String("fraction"), String(kFractionUnits));

    for (const TwxStyle* style : {static_cast<const TwxStyle*>(&line), static_cast<const TwxStyle*>(&polygon),
                                  static_cast<const TwxStyle*>(&plain)})
        EXPECT_TRUE(style->getId().startsWith("TWXUUID-")) << style->getId();
    EXPECT_NE(line.getId(), polygon.getId());

    // A polygon style is a line style too and gives itself back; callers must expect null for
    // icons and plain styles.
    EXPECT_EQ(&line, line.asLineStyle());
    EXPECT_EQ(&polygon, polygon.asLineStyle());
    EXPECT_EQ(nullptr, icon.asLineStyle());
    EXPECT_EQ(nullptr, plain.asLineStyle());
}

// Each case changes one field of a fresh style of each class; an empty
// change only gives the second style another id.
TEST(TwxStyle, EqualityComparesEveryFieldButTheId) {
    // One row of the table: make is called twice for two like styles, change alters the second,
    // and equal is the answer expected afterwards.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TwxStyle>()> make;
        std::function<void(TwxStyle&)> change;
        bool equal;
    };
    auto line = [] { return std::unique_ptr<TwxStyle>(new TwxLineStyle); };
    auto polygon = [] { return std::unique_ptr<TwxStyle>(new TwxPolygonStyle); };
    auto icon = [] { return std::unique_ptr<TwxStyle>(new TwxIconStyle("pin.png", "a")); };
    // These casts are unchecked, so a row using asPolygon or asIcon must be paired with the
    // factory of that same class.
    auto asPolygon = [](TwxStyle& s) -> TwxPolygonStyle& { return static_cast<TwxPolygonStyle&>(s); };
    auto asIcon = [](TwxStyle& s) -> TwxIconStyle& { return static_cast<TwxIconStyle&>(s); };
    // Scale is compared with a tolerance: 1.0 against 1.00000005 counts as equal, 1.0 against
    // 1.000001 does not. In the tint and mask rows one icon has the colour and the other has null,
    // which must count as a difference.
    const Case cases[] = {
        {"line, other id", line, [](TwxStyle& s) { s.id = "other"; }, true},
        {"line, colour", line, [](TwxStyle& s) { s.color.alpha = 254; }, false},
        {"line, width", line, [](TwxStyle& s) { s.asLineStyle()->width = 2; }, false},
        {"polygon, other id", polygon, [](TwxStyle& s) { s.id = "other"; }, true},
        {"polygon, fill flag", polygon, [&](TwxStyle& s) { asPolygon(s).fill = false; }, false},
        {"polygon, outline flag", polygon, [&](TwxStyle& s) { asPolygon(s).outline = false; }, false},
        {"polygon, fill colour", polygon, [&](TwxStyle& s) { asPolygon(s).fillColor.blue = 0; }, false},
        {"polygon, width", polygon, [](TwxStyle& s) { s.asLineStyle()->width = 3; }, false},
        {"icon, other id", icon, [](TwxStyle& s) { s.id = "b"; }, true},
        {"icon, scale 5e-8 off", icon, [&](TwxStyle& s) { asIcon(s).scale += 5e-8; }, true},
        {"icon, scale 1e-6 off", icon, [&](TwxStyle& s) { asIcon(s).scale += 1e-6; }, false},
        {"icon, heading", icon, [&](TwxStyle& s) { asIcon(s).heading = 90; }, false},
        {"icon, hot spot x", icon, [&](TwxStyle& s) { asIcon(s).hotSpotX = 0.5; }, false},
        {"icon, hot spot y", icon, [&](TwxStyle& s) { asIcon(s).hotSpotY = 0.5; }, false},
        {"icon, x units", icon, [&](TwxStyle& s) { asIcon(s).xUnits = kFractionUnits; }, false},
        {"icon, y units", icon, [&](TwxStyle& s) { asIcon(s).yUnits = kFractionUnits; }, false},
        {"icon, href", icon, [&](TwxStyle& s) { asIcon(s).href = "flag.png"; }, false},
        {"icon, colour", icon, [](TwxStyle& s) { s.color = kOpaqueBlack; }, false},
        {"icon, tint on one", icon, [&](TwxStyle& s) { asIcon(s).setColor(kOpaqueWhite); }, false},
        {"icon, mask on one", icon, [&](TwxStyle& s) { asIcon(s).setMaskColor(kOpaqueWhite); }, false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TwxStyle> a = c.make();
        // Line and polygon styles already differ in their generated ids here, so the rows
        // expecting equality would fail if ids were compared.
        std::unique_ptr<TwxStyle> b = c.make();
        c.change(*b);
        // Both directions, the virtual members through the base class, and
        // the store's test.
        EXPECT_EQ(c.equal, a->equals(*b)) << c.what;
        EXPECT_EQ(c.equal, b->equals(*a)) << c.what;
        EXPECT_EQ(!c.equal, a->differs(*b)) << c.what;
        EXPECT_EQ(c.equal, stylesEqual(a.get(), b.get())) << c.what;
        EXPECT_EQ(c.equal, stylesEqual(b.get(), a.get())) << c.what;
    }
}

// Here both icons have the colour set, each in its own storage, so comparing the pointers instead
// of the colours would make the equal cases fail.
TEST(TwxStyle, OptionalIconColoursCompareByValue) {
    TwxIconStyle a("pin.png", "a"), b("pin.png", "b");
    a.setColor(kOpaqueWhite);
    b.setColor(kOpaqueBlack);
    EXPECT_FALSE(a.equals(b));
    b.setColor(kOpaqueWhite);
    EXPECT_TRUE(a.equals(b));
    a.setMaskColor(kOpaqueRed);
    b.setMaskColor(kOpaqueRed);
    EXPECT_TRUE(stylesEqual(&a, &b));
}

TEST(TwxStyle, StylesOfDifferentClassesOrNullAreNotEqual) {
    const TwxLineStyle line;
    const TwxPolygonStyle polygon;
    const TwxIconStyle icon("pin.png", "a");
    const TwxStyle plain(defaultLineColor);
    // The line and the polygon share their default colour and width, so only the class tells them
    // apart. As the loop asks in both directions, the line's own comparison must also refuse a
    // polygon, although a polygon is a line style by inheritance.
    const TwxStyle* all[] = {&line, &polygon, &icon, &plain};
    for (const TwxStyle* a : all) {
        EXPECT_TRUE(stylesEqual(a, a));
        EXPECT_FALSE(stylesEqual(a, nullptr));
        EXPECT_FALSE(stylesEqual(nullptr, a));
        for (const TwxStyle* b : all) {
            if (a != b) {
                EXPECT_FALSE(a->equals(*b)) << a->getKind() << " " << b->getKind();
                EXPECT_FALSE(stylesEqual(a, b)) << a->getKind() << " " << b->getKind();
            }
        }
    }
    // Two missing styles are equal, while a missing one never equals a present one.
    EXPECT_TRUE(stylesEqual(nullptr, nullptr));
}

TEST(TwxStyle, CopiesKeepTheIdOrGetANewOneWhenItIsEmpty) {
    TwxPolygonStyle polygon;
    polygon.width = 4;
    polygon.fill = false;
    polygon.fillColor = kOpaqueBlack;
    const TwxPolygonStyle kept(polygon);
    EXPECT_EQ(polygon.getId(), kept.getId());
    EXPECT_TRUE(kept.equals(polygon));

    // An empty id is not copied: the copy generates one, so that it can be told from other styles.
    // The two remain equal, since the id does not count.
    polygon.id = "";
    const TwxPolygonStyle renamed(polygon);
    EXPECT_TRUE(renamed.getId().startsWith("TWXUUID-")) << renamed.getId();
    EXPECT_TRUE(renamed.equals(polygon));

    TwxIconStyle icon("pin.png", "");
    // Cloning follows the same rule as the copy constructor.
    const std::unique_ptr<TwxStyle> iconCopy = icon.clone();
    EXPECT_TRUE(iconCopy->getId().startsWith("TWXUUID-")) << iconCopy->getId();
}

TEST(TwxStyle, CloneCopiesTheDynamicClassAndOwnsItsOwnOptionalColours) {
    TwxIconStyle icon("pin.png", "TWXUUID-icon");
    icon.scale = 2.5;
    icon.setColor(kOpaqueWhite);
    icon.setMaskColor(kOpaqueBlack);
    std::unique_ptr<TwxStyle> copy = icon.clone();
    auto* iconCopy = dynamic_cast<TwxIconStyle*>(copy.get());
    ASSERT_NE(nullptr, iconCopy);
    EXPECT_EQ(String("TWXUUID-icon"), iconCopy->getId());
    EXPECT_TRUE(iconCopy->equals(icon));
    ASSERT_NE(nullptr, iconCopy->iconColor());
    // Different addresses show that the colour was copied and not shared; changing the original's
    // tint to red must then leave the clone's white.
    EXPECT_NE(icon.iconColor(), iconCopy->iconColor());
    icon.setColor(kOpaqueRed);
    EXPECT_EQ(kOpaqueWhite, *iconCopy->iconColor());

    const TwxPolygonStyle polygon;
    // The temporary clone lives until the end of the full expression, so the raw pointer is still
    // valid while it is checked.
    EXPECT_NE(nullptr, dynamic_cast<TwxPolygonStyle*>(polygon.clone().get()));
    const TwxLineStyle line;
    // typeid asks for the exact class; a dynamic_cast to TwxLineStyle would accept a polygon style
    // as well.
    EXPECT_EQ(typeid(TwxLineStyle), typeid(*line.clone()));

    // The store's map deletes its styles through the base class.
    TwxMap<TwxStyle> styles;
    // The two arguments may be evaluated in either order. That does no harm, because release gives
    // up ownership without deleting, and iconCopy still points to a live style.
    styles.put(iconCopy->getId(), copy.release());
    // The clone keeps the polygon's id, so it is stored under the id it carries.
    styles.put(polygon.getId(), polygon.clone().release());
    EXPECT_EQ(2u, styles.count());
}

TEST(TwxColorText, FormatsInBothOrders) {
    // Plain text is red, green, blue, alpha; KML is alpha, blue, green, red. Alpha 80, red 12,
    // green 34, blue ab thus gives "1234ab80" and "80ab3412". Opaque red reads "ff0000ff" in both,
    // so that row alone could not reveal a mixed-up order.
    struct Case {
        TwxColor color;
        const char* text;
        const char* kml;
    } cases[] = {
        {kOpaqueRed, "ff0000ff", "ff0000ff"},
        {TwxColor(0x80, 0x12, 0x34, 0xAB), "1234ab80", "80ab3412"},
        {noColor, "00000000", "00000000"},
        {kOpaqueWhite, "ffffffff", "ffffffff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text), formatColorText(c.color)) << c.text;
        EXPECT_EQ(String(c.kml), formatKmlColor(c.color)) << c.kml;
        // Each form must come back through its own parser, alpha included.
        EXPECT_EQ(c.color, parseColorText(formatColorText(c.color))) << c.text;
        EXPECT_EQ(c.color, parseKmlColor(formatKmlColor(c.color))) << c.kml;
    }
}

TEST(TwxColorText, ParsesKmlAndPlainTexts) {
    // "7FAbCdEf" splits into 7F, AB, CD, EF: for KML alpha, blue, green, red, for plain text red,
    // green, blue, alpha. Six characters drop the alpha pair, so "0000ff" is red in KML but blue
    // in plain text. "-1" and " f" must give 0, though a lenient number parser would accept them.
    // The e-acute text has eight characters but nine bytes; counted in bytes, it would fall under
    // the rule for longer texts and come out opaque.
    struct Case {
        const char* text;
        TwxColor kml;    // parseKmlColor
        TwxColor plain;  // parseColorText
    } cases[] = {
        {"ff0000ff", kOpaqueRed, kOpaqueRed},
        {"7FAbCdEf", {0x7F, 0xEF, 0xCD, 0xAB}, {0xEF, 0x7F, 0xAB, 0xCD}},
        // Six or seven characters: blue, green, red, always opaque.
        {"0000ff", kOpaqueRed, {255, 0, 0, 0xFF}},
        {"0000ff7", kOpaqueRed, {255, 0, 0, 0xFF}},
        // Longer than eight: the first six, opaque.
        {"0000ff00 ", kOpaqueRed, {255, 0, 0, 0xFF}},
        // Too short: opaque black.
        {"", kOpaqueBlack, kOpaqueBlack},
        {"ff00f", kOpaqueBlack, kOpaqueBlack},
        // A pair that is not two hexadecimal digits gives 0.
        {"ffzz00ff", {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0, 0}},
        {"ff-100ff", {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0, 0}},
        {"ff0000 f", {0xFF, 0, 0, 0}, {0, 0xFF, 0, 0}},
        // Characters, not bytes: an e-acute is one character (of eight
        // here) and no digit.
        {"\xC3\xA9" "f0000ff", {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}},
    };
    // No text is refused: both parsers answer with a colour even for empty or malformed input, so
    // a caller can't tell bad text from real black.
    for (const Case& c : cases) {
        EXPECT_EQ(c.kml, parseKmlColor(c.text)) << c.text;
        EXPECT_EQ(c.plain, parseColorText(c.text)) << c.text;
    }
}

} // namespace
} // namespace vantorel::twx
