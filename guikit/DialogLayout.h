#pragma once
// The layout the plug-ins' dialogs share, in pixels: one look across the
// kits' dialogs and one place to change it. Plain numbers, no wx.

namespace vantorel::guikit {

// Labels wrap at this width (translations may be much longer than the
// English text).
inline constexpr int kDialogLabelWrapWidth = 480;
// The border a sizer keeps around each item of a dialog.
inline constexpr int kDialogItemBorder = 5;

} // namespace vantorel::guikit
