/*
 * Runs the 3-D wizard and passes its finished result on as a file instead of handing the values
 * over directly. runRegWiz3d owns the run, fillWizardRegistration turns the result into a point
 * set, and writeAndLoad saves that set and gives its path to the load callback. For the points
 * window the callback is importPointsFile, so a wizard run arrives by the same route as a file the
 * user picks. Loading happens before the wizard and the temporary folder are gone.
 */
#include "georeg/RegWiz3dRegistration.h"

#include "geokit/GeoRegConfig.h"
#include "georeg/RegWiz3d.h"
#include "georeg/RegistrationPointsDialog.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "toolkit/files/TempDir.h"

namespace vantorel::georeg {

namespace {

constexpr const char* kTemporaryFileName = "xform.xml";

toolkit::String toolkitText(const wxString& text) { return toolkit::String(text.utf8_str().data()); }

void showWarning(const char* caption, const char* text) {
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedUtf8(caption);
    request.text = guikit::translatedUtf8(text);
    request.icon = platform::BoxIcon::Warning;
    libacro::runModalMessageBox(request);
}

// Writes the finished wizard's set to its file, or to the temporary file
// when none was named, and loads it from there while the temporary folder
// still exists.
void writeAndLoad(const RegWiz3dResult& result, const std::function<void(const wxString& path)>& load) {
    geokit::GeoRegConfig set;
    fillWizardRegistration(result, set);
    const toolkit::TempDir folder;
    const wxString target =
        result.path.empty() ? wxString::FromUTF8(folder.path().c_str()) + kTemporaryFileName : result.path;
    // Without a private folder the temporary file would land in the shared
    // temporary folder, replacing whatever "xform.xml" is there, and stay.
    const bool targetUsable = !result.path.empty() || folder.owned();
    if (!targetUsable || !set.save(toolkitText(target))) {
        showWarning("Failed", kWizardWriteFailed);
        return;
    }
    load(target);
}

} // namespace

void fillWizardRegistration(const RegWiz3dResult& result, geokit::GeoRegConfig& set) {
    set.read(toolkit::String());
    set.clearPoints();
    if (result.projected)
        set.setProjected();
    else
        set.setGeographic();
    set.setModel(true);
    // Flipping changes the axis names only. A model point (1, 2, 3) is stored below as x 1, y 2, z
    // 3 either way.
    if (result.flipAxes)
        set.setAxisNames("x", toolkitText(guikit::translatedText("-z")), toolkitText(guikit::translatedText("y")));
    else
        set.setAxisNames("x", "y", "z");
    geokit::GeoRegConfig::RegCoord point{};
    point.x = result.model[0];
    point.y = result.model[1];
    point.z = result.model[2];
    point.east = result.world[0];
    point.north = result.world[1];
    point.elevation = result.world[2];
    set.addPoint(point);
    set.setScales(result.scale[0], result.scale[1], result.scale[2]);
}

void runRegWiz3d(wxWindow* parent, const std::function<void(const wxString& path)>& load) {
    // The result is read by reference from the wizard, so Destroy must wait until writeAndLoad has
    // returned, also when load throws.
    auto* wizard = new RegWiz3d(parent);
    try {
        if (wizard->run())
            writeAndLoad(wizard->result(), load);
        else
            showWarning("Cancelled", kWizardCancelled);
    } catch (...) {
        wizard->Destroy();
        throw;
    }
    wizard->Destroy();
}

void runRegWiz3dForPoints(RegistrationPointsDialog& dialog, wxWindow* parent) {
    // Capturing the dialog by reference holds because load is called before runRegWiz3d returns
    // and is not kept.
    runRegWiz3d(parent, [&dialog](const wxString& path) { dialog.importPointsFile(path); });
}

} // namespace vantorel::georeg
