#pragma once
// Painting a floating display without the window manager's frame sync.
//
// At the end of every frame it painted, GDK asks whether the window manager
// answers painted frames (_NET_WM_FRAME_DRAWN), to wait for that answer
// before the next frame. Without a window manager GDK asks the X server
// anew each time (it keeps the answer only once it has found one): a round
// trip per painted frame of every window (a display's frames are few: the
// texts a cursor move changes are painted outside them, DirectPaint.h). A
// display gains nothing from a compositor's pacing: with frame sync off,
// GDK asks nothing at the end of a frame and the frame clock paces itself.
//
// This header includes no GTK. Thread: the user-interface thread.

namespace vantorel::orvanta::MiniDisplays {

// Turns frame sync off for the toplevel (a GtkWidget*, as void*) as soon as
// it has a native window, and again whenever it is realised anew; nothing
// for a window of another backend than X11.
void paintWithoutFrameSync(void* toplevel);

} // namespace vantorel::orvanta::MiniDisplays
