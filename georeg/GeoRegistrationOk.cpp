// OK of the georegistration window: the compatibility question, then the
// map frame of the registration page created, changed or replaced from the
// window's state (georeg/MapframeCreation.h), then the hand-back to the
// map-frame selector.

#include "georeg/GeoRegistrationDialog.h"

#include "geokit/Mapframe.h"
#include "georeg/MapframeCreation.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/exported/Selectors.h"
#include "toolkit/logging/Logger.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

namespace vantorel::georeg {

namespace {

// The host's time limit for the wait cursor while OK works.
constexpr std::uint32_t kOkWaitCursorLimit = 3600;

const char* const kPointsNotProcessed = "The application was unable to process the registration points.";

toolkit::String okText(const wxString& text) { return toolkit::String(text.utf8_string()); }

int okCompatibility(const wxString& text) { return geokit::Mapframe::getCompatibility(okText(text)); }

void okLog(const char* message) {
    toolkit::Logger::get("GeoRegistrationDialog::OnOkButtonClick")
        ->debug(toolkit::String(message), toolkit::String("OnOkButtonClick"), __LINE__);
}

// The host's wait cursor from construction until off() or the end of the
// scope, whichever comes first.
class OkWaitCursor {
public:
    OkWaitCursor() { host::avSysSetWaitCursor(true, kOkWaitCursorLimit); }
    ~OkWaitCursor() { off(); }
    OkWaitCursor(const OkWaitCursor&) = delete;
    OkWaitCursor& operator=(const OkWaitCursor&) = delete;
    void off() {
        if (on_)
            host::avSysSetWaitCursor(false, 0);
        on_ = false;
    }

private:
    bool on_ = true;
};

// The geo page of the page the document shows; null without one.
acrokit::PdflGeoPage* registrationPage(host::AVDoc document) {
    if (!document)
        return nullptr;
    return libacro::geoPageForPageView(libacro::AVDocManager::instance(), host::avDocGetPageView(document));
}

void showPointsNotProcessed() {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("GeoRegistration").utf8_string();
    request.text = wxGetTranslation(kPointsNotProcessed).utf8_string();
    request.icon = platform::BoxIcon::Warning;
    libacro::runModalMessageBox(request);
}

// The host's part of what the creation did: a new 2-D map frame's document
// stays cached, a new 3-D map frame gets its neatline from the model, and
// registration points that did not convert are reported to the user.
void finishOnHost(host::AVDoc document, const MapframeResult& result) {
    switch (result.outcome) {
    case MapframeOutcome::Created2d:
        okLog("enabling newFrame");
        libacro::AVDocManager::instance().cache(host::avDocGetPDDoc(document));
        okLog("enabled newFrame");
        break;
    case MapframeOutcome::Created3d:
        plugin::fit3DMapframeNeatline(document, result.mapframe->uuid().text(0).toStdString());
        break;
    case MapframeOutcome::PointsNotConverted:
        showPointsNotProcessed();
        break;
    default:
        break;
    }
}

} // namespace

bool GeoRegistrationDialog::confirmSystemsForOk() {
    bool asked = false;
    bool accepted = false;
    if (!mapSystemText_.empty() && ogcOnly_ && okCompatibility(mapSystemText_) != geokit::Mapframe::HyxAsIs) {
        asked = true;
        accepted = confirmIncompatibleSystem("map");
    }
    if (!userSystemText_.empty() && !accepted && ogcOnly_ &&
        okCompatibility(userSystemText_) != geokit::Mapframe::HyxAsIs) {
        asked = true;
        accepted = confirmIncompatibleSystem("user");
    }
    if (accepted) {
        compatibilityChoice_->SetSelection(kCompatibleOgcPreferred);
        updateOgcOnly();
    }
    return !asked || accepted;
}

MapframeRequest GeoRegistrationDialog::mapframeRequest() const {
    MapframeRequest request;
    request.mapCoordSysText = okText(mapSystemText_);
    request.userCoordSysText = okText(userSystemText_);
    request.userUnits = okText(userUnits_);
    request.worldPoints = worldPoints_;
    request.pagePoints = pagePoints_;
    request.neatline = neatline_;
    request.description = okText(descriptionBox_->GetValue());
    request.compatibilityChoice = compatibilityChoice_->GetSelection();
    request.is3D = is3D_;
    request.axisNameY = okText(axisY_);
    request.axisNameZ = okText(axisZ_);
    request.elevationUnit = okText(elevationUnit_);
    request.modelId = modelId_;
    request.scaleX = scaleX_;
    request.scaleY = scaleY_;
    request.scaleZ = scaleZ_;
    request.existing = existing_;
    return request;
}

void GeoRegistrationDialog::OnOkButtonClick(wxCommandEvent&) {
    OkWaitCursor waitCursor;
    if (!confirmSystemsForOk())
        return;
    okButton_->Disable();
    const host::AVDoc document = host::avAppGetActiveDoc();
    acrokit::PdflGeoPage* page = registrationPage(document);
    if (modified_ && page)
        finishOnHost(document, applyMapframeRequest(*page, mapframeRequest()));
    else if (modified_)
        okLog("no registration page");
    // A PDF geo document writes its map frames when the host saves it; the
    // update for save has nothing to do here.
    okLog("updating for save");
    okLog("updated for save");
    waitCursor.off();
    endWith(kResultOk);
}

} // namespace vantorel::georeg
