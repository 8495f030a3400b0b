#pragma once
// What the selector's window tests share: a fixture that makes the dialog
// (wx started) over a registry of the test's own (the dialog reads and
// writes its history there), choosing entries as a user does, and GDAL's
// WKT of a system as the oracle.
#include "coordsel/CoordinateSelectorDialog.h"

#include "guikit/LabelWrap.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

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

// Presses a button as a click does.
inline void press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Types into a field as the user does: the text changes with its event.
inline void typeInto(wxTextCtrl* field, const wxString& text) {
    field->SetValue(text);
}

// The labels and the field texts of the parameter rows shown, top to bottom.
inline std::vector<wxString> rowLabels(const CoordinateSelectorDialog& d) {
    std::vector<wxString> shown;
    for (int row = 0; row < CoordinateSelectorDialog::kParameterRows; ++row)
        if (d.ParameterLabel[row]->IsShown())
            shown.push_back(d.ParameterLabel[row]->GetLabel());
    return shown;
}
inline std::vector<wxString> rowValues(const CoordinateSelectorDialog& d) {
    std::vector<wxString> shown;
    for (int row = 0; row < CoordinateSelectorDialog::kParameterRows; ++row)
        if (d.ParameterTextCtrl[row]->IsShown())
            shown.push_back(d.ParameterTextCtrl[row]->GetValue());
    return shown;
}

// GDAL's WKT of a system as the preview shows it once read in, without
// white space: the root without its AUTHORITY, and a WGS 84 datum with the
// zero shift every WGS 84 system is written with.
inline std::string asReadIn(const std::string& gdalWkt) {
    std::string text = vantorel::testing::withoutWhiteSpace(gdalWkt);
    const std::string::size_type rootAuthority = text.rfind(",AUTHORITY[");
    if (rootAuthority != std::string::npos && text.find(']', rootAuthority) + 2 == text.size())
        text.erase(rootAuthority, text.size() - 1 - rootAuthority);
    const std::string wgs84Spheroid =
        "DATUM[\"WGS_1984\",SPHEROID[\"WGS84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]]";
    const std::string::size_type spheroid = text.find(wgs84Spheroid);
    if (spheroid != std::string::npos && text.find("TOWGS84") == std::string::npos)
        text.insert(spheroid + wgs84Spheroid.size(), ",TOWGS84[0,0,0,0,0,0,0]");
    return text;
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

    // A dialog on WGS 84, in display mode when asked.
    CoordinateSelectorDialog& openOnWgs84(bool displayMode = false, bool allow3dModel = false) {
        CoordinateSelectorDialog& d = open(allow3dModel);
        if (displayMode)
            d.ShowCustomPage();
        d.SetCoordinateSystem("", wxString::FromUTF8(gdalWkt1("EPSG:4326")));
        return d;
    }

    vantorel::testing::TempFolder folder;
    vantorel::testing::ScopedEnv env;
    wxFrame* parent = nullptr;
    CoordinateSelectorDialog* dialog = nullptr;
};

} // namespace vantorel::coordsel::guitest
