#pragma once
// What the registration points window does with the 3-D registration
// wizard: runs it, turns a finished run into a registration point set (one
// model point and its world point, the axis names, the scales), writes the
// set to the file the user named, or to a temporary "xform.xml" removed
// afterwards, and loads it from there. A failed write shows "Failed", a
// cancelled wizard "Cancelled"; nothing is loaded then.
// Thread: the host's user-interface thread only, wx running.

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace vantorel::geokit {
class GeoRegConfig;
}

namespace vantorel::georeg {

struct RegWiz3dResult;
class RegistrationPointsDialog;

constexpr const char* kWizardWriteFailed = "The 3D GeoRegistration Wizard failed to write the XML file.";
constexpr const char* kWizardCancelled = "The 3D GeoRegistration Wizard was cancelled.";

// Empties the set and fills it from the wizard's result: projected or
// geographic, model points, axes "x", "y", "z" or, flipped, "x", "-z", "y"
// (translated), the one point and the scales.
void fillWizardRegistration(const RegWiz3dResult& result, geokit::GeoRegConfig& set);

// Runs the wizard parented to parent; a finished run's set is written and
// handed to load by its path (which load may ignore). The wizard is
// destroyed in every case.
void runRegWiz3d(wxWindow* parent, const std::function<void(const wxString& path)>& load);

// The registration points window's 3-D Add (its Wizard3dRunner): the run
// above, parented to parent and loaded with the window's importPointsFile,
// which takes only files whose names end in ".xml".
void runRegWiz3dForPoints(RegistrationPointsDialog& dialog, wxWindow* parent);

} // namespace vantorel::georeg
