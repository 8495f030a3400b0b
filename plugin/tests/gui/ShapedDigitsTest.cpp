// Readout texts drawn from the shaping of their shape: the glyphs and their
// places are those a shaping of the text itself gives, in the fonts the
// displays use.

#include "plugin/minidisplay/ShapedDigits.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

using vantorel::orvanta::MiniDisplays::ShapedDigits;

namespace {

// Each glyph of a layout: its glyph, cluster byte and geometry, as text.
std::vector<std::string> glyphsOf(PangoLayout* layout) {
    std::vector<std::string> glyphs;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
            const auto* item = static_cast<PangoGlyphItem*>(run->data);
            for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& info = item->glyphs->glyphs[i];
                glyphs.push_back(std::to_string(info.glyph) + "@" +
                                 std::to_string(item->item->offset + item->glyphs->log_clusters[i]) + " " +
                                 std::to_string(info.geometry.width) + " " + std::to_string(info.geometry.x_offset) +
                                 " " + std::to_string(info.geometry.y_offset));
            }
        }
    return glyphs;
}

class ShapedDigitsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        model_ = pango_layout_new(context_);
        PangoFontDescription* font = pango_font_description_from_string(GetParam());
        pango_layout_set_font_description(model_, font);
        pango_font_description_free(font);
    }
    void TearDown() override {
        g_object_unref(model_);
        g_object_unref(context_);
    }
    // The text shaped on its own.
    std::vector<std::string> shaped(const std::string& text) {
        PangoLayout* layout = pango_layout_copy(model_);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        std::vector<std::string> glyphs = glyphsOf(layout);
        g_object_unref(layout);
        return glyphs;
    }

    PangoContext* context_ = nullptr;
    PangoLayout* model_ = nullptr;
};

// Texts one after another as moves show them: those of one shape share its
// layout, and each is drawn with the glyphs at the places of its own shaping.
TEST_P(ShapedDigitsTest, TextsOfOneShapeShareOneShapingWithTheGlyphsOfTheirOwn) {
    ShapedDigits shapes(model_);
    const std::vector<std::string> texts = {
        "15 00.764 E",        "15 00.771 E",        "45 10.829 N", "179 59.999 W", "0 00.000 E",
        "33T WL 01000 03000", "33T WL 01010 02990", "60X WW 99999 99999", "1 234.5 m", "15 00.764 E"};
    PangoLayout* lastLayout = nullptr;
    std::string lastShape;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        PangoLayout* layout = shapes.shapeFor(text);
        ASSERT_NE(layout, nullptr);
        std::string shape = text;
        for (char& c : shape)
            if (c >= '0' && c <= '9')
                c = '0';
        if (shape == lastShape) {
            EXPECT_EQ(layout, lastLayout);
        }
        shapes.writeDigits(layout, text);
        EXPECT_EQ(glyphsOf(layout), shaped(text));
        lastLayout = layout;
        lastShape = shape;
    }
    EXPECT_EQ(shapes.shapeFor("-- --"), nullptr);
    EXPECT_EQ(shapes.shapeFor("Lon:"), nullptr);
}

// Digits of several widths (Lato's proportional figures) are never written
// into the shaping of another text: each text is shaped on its own.
TEST(ShapedDigits, ProportionalDigitsLeaveEachTextToItsOwnShaping) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* model = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Lato 12");
    pango_layout_set_font_description(model, font);
    pango_font_description_free(font);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("pnum 1"));
    pango_layout_set_attributes(model, attributes);
    pango_attr_list_unref(attributes);
    // The oracle: this font's digits do differ in width here.
    PangoLayout* ones = pango_layout_copy(model);
    PangoLayout* zeros = pango_layout_copy(model);
    pango_layout_set_text(ones, "1111", -1);
    pango_layout_set_text(zeros, "0000", -1);
    int onesWidth = 0;
    int zerosWidth = 0;
    pango_layout_get_size(ones, &onesWidth, nullptr);
    pango_layout_get_size(zeros, &zerosWidth, nullptr);
    EXPECT_NE(onesWidth, zerosWidth);
    {
        ShapedDigits shapes(model);
        EXPECT_EQ(shapes.shapeFor("15 00.764 E"), nullptr);
        EXPECT_EQ(shapes.shapeFor("33T WL 01000 03000"), nullptr);
    }
    g_object_unref(ones);
    g_object_unref(zeros);
    g_object_unref(model);
    g_object_unref(context);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShapedDigitsTest, ::testing::Values("Sans 10", "Sans Bold 13", "Serif 9", "Monospace 11"));

} // namespace
