#pragma once
// The hint shown when the GeoTool's toolbar button is pressed: what single,
// double and right clicks do with the tool, and a box that turns the hint
// off. User-interface thread only, with wx running.

#include "host/AVTypes.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;

namespace vantorel::viewtools {

// One column, every item with a 5-pixel border: the hint (four paragraphs
// wrapped at 350 pixels, "ID_LBLTEXT"), a line ("ID_STATICLINE1"), the box
// "Do not show this again" (275 by 23 pixels, unticked, "ID_CBDONOTSHOW")
// and the button "OK" ("ID_OK"); titled "GeoTool", fitted and centred on its
// parent. Texts come from the wx translation catalogue. Closing the dialog
// any other way than OK changes nothing.
class GeoAwareDialog : public wxDialog {
public:
    explicit GeoAwareDialog(wxWindow* parent);
    ~GeoAwareDialog() override;

    wxCheckBox* doNotShowBox() const { return doNotShow_; }

    // OK: the preference GeoToolAwareness becomes the opposite of the box
    // (a ticked box turns the hint off). The value is assigned to the
    // process's preferences without telling their observers and reaches the
    // registry with their next save. Then ends the dialog with wxID_OK.
    void OnOk(wxCommandEvent& event);

private:
    wxCheckBox* doNotShow_ = nullptr;
};

// The hint step of the GeoTool's button: while wx runs and the preference
// GeoToolAwareness is on, shows GeoAwareDialog modally inside the host
// (libacro::runModalDialog) over the view's host window (else the host's
// main window), which stays disabled meanwhile and is enabled again
// afterwards, also when the modal run throws (the exception goes on to the
// caller). Nothing without wx or with the hint turned off.
void runGeoAwareHint(host::AVDoc view);

} // namespace vantorel::viewtools
