#include "plugin/minidisplay/ReadoutText.h"

#include "host/WindowInspect.h"
#include "plugin/minidisplay/DirectPaint.h"
#include "plugin/minidisplay/ShapedDigits.h"

#include <gtk/gtk.h>

#include <cmath>

namespace vantorel::orvanta::MiniDisplays {

ReadoutText::ReadoutText(wxWindow* parent, const wxString& text, const wxSize& size, Alignment alignment)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE), text_(text), alignment_(alignment) {
    SetCanFocus(false);
    // Nothing of wx's own is drawn: no erase event (whose drawing context
    // would ask the window system for fonts and colours at every paint) and
    // no background, so that the display's background shows beneath the text.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    GtkWidget* widget = GetHandle();
    layout_ = gtk_widget_create_pango_layout(widget, nullptr);
    shapes_ = std::make_unique<ShapedDigits>(layout_);
    g_signal_connect(widget, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(widget, "style-updated", G_CALLBACK(onStyleUpdated), this);
    layOut();
}

ReadoutText::~ReadoutText() {
    g_signal_handlers_disconnect_by_data(GetHandle(), this);
    shapes_.reset();
    g_object_unref(layout_);
}

namespace {

// The text with every digit a zero; false when it has none.
bool shapeOf(const wxString& text, wxString& shape) {
    bool digits = false;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            continue;
        if (!digits)
            shape = text;
        digits = true;
        shape.SetChar(i, '0');
    }
    return digits;
}

int pixelWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical.width;
}

} // namespace

void ReadoutText::SetLabel(const wxString& text) {
    if (setText(text))
        repaint();
}

bool ReadoutText::setText(const wxString& text) {
    if (text == text_)
        return false;
    text_ = text;
    layOut();
    return true;
}

void ReadoutText::repaint() {
    void* widget = GetHandle();
    if (!paintNow(gtk_widget_get_toplevel(GetHandle()), &widget, 1))
        gtk_widget_queue_draw(GetHandle());
}

int ReadoutText::textWidth() const { return textWidth_; }

void ReadoutText::layOut() {
    const wxScopedCharBuffer utf8 = text_.utf8_str();
    utf8_.assign(utf8.data(), utf8.length());
    host::setDrawnLabelText(GetHandle(), utf8_.c_str());
    drawn_ = shapes_->shapeFor(utf8_);
    if (drawn_) {
        textWidth_ = pixelWidth(drawn_);
        return;
    }
    drawn_ = layout_;
    pango_layout_set_text(layout_, utf8_.data(), static_cast<int>(utf8_.size()));
    textWidth_ = measure();
}


bool ReadoutText::digitsEquallyWide() {
    if (digits_ == Digits::Unknown) {
        PangoLayout* probe = pango_layout_copy(layout_);
        pango_layout_set_text(probe, "0", 1);
        const int zero = pixelWidth(probe);
        digits_ = Digits::EquallyWide;
        for (char digit = '1'; digit <= '9'; ++digit) {
            pango_layout_set_text(probe, &digit, 1);
            if (pixelWidth(probe) != zero)
                digits_ = Digits::Proportional;
        }
        g_object_unref(probe);
    }
    return digits_ == Digits::EquallyWide;
}

// Laying a text out (shaping it) is most of what a changed text costs.
// Texts that differ only in their digits are equally wide when the font's
// digits are, as user-interface fonts' are: a readout's values, whose
// digits change from move to move, are measured once per shape
// ("00 00.000 E"), and the text itself is laid out when it is drawn, once
// a frame however many moves came before it.
int ReadoutText::measure() {
    wxString shape;
    const wxString& key = shapeOf(text_, shape) && digitsEquallyWide() ? shape : text_;
    const auto found = widths_.find(key);
    if (found != widths_.end())
        return found->second;
    if (widths_.size() >= kKeptWidths)
        widths_.clear();
    const int width = pixelWidth(layout_);
    widths_.emplace(key, width);
    return width;
}

// Where a GtkLabel draws its single line: aligned in the width by its
// logical extent, the extent's top at the control's top.
int ReadoutText::onDraw(void* widget, void* cairo, ReadoutText* self) {
    if (self->text_.empty())
        return FALSE;
    if (self->drawn_ != self->layout_)
        self->shapes_->writeDigits(self->drawn_, self->utf8_);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(self->drawn_, nullptr, &logical);
    const double xalign = self->alignment_ == Alignment::Right ? 1.0 : 0.0;
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(widget));
    const double x = std::floor(xalign * (width - logical.width) - logical.x);
    const double y = -logical.y;
    gtk_render_layout(gtk_widget_get_style_context(GTK_WIDGET(widget)), static_cast<cairo_t*>(cairo), x, y,
                      self->drawn_);
    return FALSE;
}

// A new font (a theme's or the desktop's) reaches the layout, which shapes
// the text again.
void ReadoutText::onStyleUpdated(void*, ReadoutText* self) {
    const int before = self->textWidth_;
    pango_layout_context_changed(self->layout_);
    self->shapes_->reset();
    self->widths_.clear();
    self->digits_ = Digits::Unknown;
    self->layOut();
    if (self->textWidth_ != before && self->widthChanged_)
        self->widthChanged_();
}

} // namespace vantorel::orvanta::MiniDisplays
