#pragma once
// Internal to the host: how avAppInitialize starts host/AVTools.h afresh,
// and how the window module learns which cursor and progress to show.

#include "host/AVTools.h"

namespace host::detail {

// Forgets every registration and record of host/AVTools.h and makes the
// default tool, "Hand", the only tool and the active one. The cursors made
// by avSysMakeCursor stay.
void resetTools();

// The picture of a cursor made by avSysMakeCursor; null for the null cursor
// and other handles. Valid for the life of the process.
const AVCursorPicture* cursorPicture(AVCursor cursor);

// Told of each cursor avSysSetCursor sets (not of one set again), so that
// the window module shows it; null tells nobody. A reset does not remove it.
using CursorShownProc = void (*)(AVCursor cursor);
void setCursorShownProc(CursorShownProc proc);

// Told of every change of the progress monitor (begun, ended, its value,
// text, duration or whether it may be stopped), so that the window module
// shows a progress the person may stop; null tells nobody. A reset does not
// remove it.
using ProgressShownProc = void (*)(const ProgressRecord& progress);
void setProgressShownProc(ProgressShownProc proc);
// From the window module: the person asked to stop the running progress.
void progressCancelPressed();

// Told by the views code after the front view changed (null: no view is
// open), and before a view closes (forgetViewTool): the tools of the views.
void frontViewChanged(AVDoc front);
void forgetViewTool(AVDoc view);

} // namespace host::detail
