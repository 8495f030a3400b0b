#pragma once
// What the selector's window tests share: a fixture that makes the dialog
// (wx started) over a registry of the test's own (the dialog reads and
// writes its history there), choosing entries as a user does, and GDAL's
// WKT of a system as the oracle.
#include "coordsel/CoordinateSelectorDialog.h"

#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>

#include <string>

namespace vantorel::coordsel::guitest {

using vantorel::testing::gdalWkt1;

inline bool isRed(const wxColour& colour) {
    return colour == *wxRED;
}

// Chooses an entry of a choice or a row of a list as a user does: the
// selection, then the control's event.
inline void choose(wxControlWithItems* control, wxEventType type, const wxString& entry) {
    const int index = control->FindString(entry, true);
    ASSERT_NE(index, wxNOT_FOUND) << entry;
    control->SetSelection(index);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(index);
    event.SetString(entry);
    control->GetEventHandler()->ProcessEvent(event);
}

inline void pick(wxChoice* choice, const wxString& entry) {
    choose(choice, wxEVT_CHOICE, entry);
}
inline void select(wxListBox* list, const wxString& row) {
    choose(list, wxEVT_LISTBOX, row);
}

class CoordinateSelector : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    }
    void TearDown() override {
        delete dialog;
        delete parent;
    }

    CoordinateSelectorDialog& open(bool allow3dModel = false) {
        delete dialog;
        dialog = new CoordinateSelectorDialog(parent, allow3dModel);
        return *dialog;
    }

    vantorel::testing::TempFolder folder;
    vantorel::testing::ScopedEnv env;
    wxFrame* parent = nullptr;
    CoordinateSelectorDialog* dialog = nullptr;
};

} // namespace vantorel::coordsel::guitest
