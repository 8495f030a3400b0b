#pragma once
// Painting a few widgets of a shown window at once, outside GTK's frame
// cycle.
//
// A widget that asks to be painted again (gtk_widget_queue_draw) is painted
// by its window's frame clock in a later turn of the event loop, each
// window on a clock of its own: a cursor move that changes a text in each
// of two displays costs a loop turn per window and a frame cycle each
// (GDK's paint buffer, the expose, the window's whole draw dispatch).
// paintNow draws the widgets' areas of the window straight away, by the
// window's own draw handlers (gtk_widget_draw, clipped to the areas), into
// one buffer that is copied onto the window at once: the pixels are those
// GTK's next frame would paint there, and no frame is asked for.
//
// This header includes no GTK. Thread: the user-interface thread.

#include <cstddef>

namespace vantorel::orvanta::MiniDisplays {

// Paints the areas of the widgets (GtkWidget*, as void*, descendants of
// toplevel, a GtkWindow) on the screen now. False, having painted nothing,
// when it cannot: the window is not shown (drawable) or is not an X11
// window; the caller then asks GTK to paint them (gtk_widget_queue_draw).
bool paintNow(void* toplevel, void* const* widgets, std::size_t count);

} // namespace vantorel::orvanta::MiniDisplays
