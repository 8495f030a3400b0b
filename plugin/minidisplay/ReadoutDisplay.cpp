// CoordinateReadout's side of the mini coordinate displays: its texts shown
// in a display window, made anew when the readout needs another layout.

#include "plugin/CoordinateReadout.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MiniDisplayWindow.h"

#include <wx/app.h>

namespace vantorel::plugin {

namespace {

using orvanta::MiniDisplays::MiniDisplayHolder;
using orvanta::MiniDisplays::miniDlg;

// The wx form of the readout's text for slot (0 to 5), converted only when
// the text changed since the holder's last display.
const wxString& toWx(MiniDisplayHolder& holder, int slot, const String& text) {
    if (holder.readoutTexts[slot] != text) {
        holder.readoutTexts[slot] = text;
        holder.shownTexts[slot] = wxString::FromUTF8(text.c_str());
    }
    return holder.shownTexts[slot];
}

int layoutFor(bool gridReference, bool elevationRow) { return (gridReference ? 2 : 0) + (elevationRow ? 1 : 0); }

bool needsNewWindow(const miniDlg* window, bool gridReference, bool elevationRow) {
    return !window || window->elevationRow() != elevationRow || window->gridLayout() != gridReference;
}

} // namespace

bool CoordinateReadout::refreshDisplay(MiniDisplayHolder& holder) const {
    if (!wxTheApp)
        return false;
    bool recreated = false;
    if (needsNewWindow(holder.window, gridReference_, elevationRow_)) {
        wxPoint position = wxDefaultPosition;
        if (holder.window) {
            position = holder.window->GetPosition();
            holder.window->Destroy();
        }
        holder.window = new miniDlg(layoutFor(gridReference_, elevationRow_), holder.parent, holder.windowId, position);
        holder.window->setFrozen(holder.frozen);
        recreated = true;
    }
    miniDlg& window = *holder.window;
    if (holder.frozen) {
        window.setFrozen(true);
    } else {
        window.setFrozen(false);
        window.setOutside(!geographicAvailable_);
    }
    window.refreshColours();
    window.setCoordinateTexts(toWx(holder, 0, labels_[0]), toWx(holder, 1, values_[0]), toWx(holder, 2, labels_[1]),
                              toWx(holder, 3, values_[1]), toWx(holder, 4, labels_[2]), toWx(holder, 5, values_[2]));
    if (display_.isGeographic() && coordSysLabel().find("LOCAL_CS") < 0)
        window.updateReadout(UserPreferences::geographicDisplayOrderXY().value());
    return window.takeGrown() || recreated;
}

} // namespace vantorel::plugin
