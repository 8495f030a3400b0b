#pragma once
// "GeoRegistration": the window in which the user defines one map frame of
// the registration page (the page the front document shows): description,
// map coordinate system, registration points, an optional user (display)
// system with its unit, the neatline, and the encoding the result must stay
// compatible with. With "3D" checked the registration points tie model
// positions to world coordinates and a 3-D model annotation replaces the
// neatline.
//
// The map-frame selector opens it through viewtools' registration-window
// factory (installGeoRegistrationWindowFactory) in one of two modes: new
// (empty; OK creates a map frame) or modify (setFromMapframe; OK changes or
// replaces that map frame). OK or Cancel sets result() (kResultOk or
// kResultCancel) and calls closeMapframeSelectorWindow on the linked
// selector, which closes the window.
//
// While a coordinate-system selector runs (modally, through
// libacro::runModalDialog) the window is hidden and the front document's
// window disabled; while the registration points window or the neatline
// window is shown the window is hidden, and their completion operations
// show it again.
//
// Failure: an error while choosing the map system ends that handler without
// change; one while choosing the user system leaves the texts and still
// re-evaluates OK. A system text that does not parse is labelled with its
// prefix alone.
//
// Ownership: wx owns the window (a top-level frame); whoever made it ends
// it with closeWindow. It owns its neatline window and its registration
// points window; the existing map frame and the selector are not owned and
// must outlive the window. Thread: the host's user-interface thread only,
// with wx running.

#include "georeg/NeatlineOwner.h"
#include "georeg/RegistrationPointsDialog.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"
#include "viewtools/IGeoRegistrationWindow.h"

#include <wx/frame.h>
#include <wx/string.h>
#include <wx/weakref.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::guikit {
class zvqStaticText;
}

namespace vantorel::georeg {

class NeatlineDialog;
struct MapframeRequest;

// The window's result while open and after OK and Cancel.
constexpr int kResultOpen = -1;
constexpr int kResultOk = 5100;
constexpr int kResultCancel = 5101;

// Entries of the compatibility choice.
constexpr int kCompatibleOgc = 0;          // HYX only, readable by older readers
constexpr int kCompatibleOgcPreferred = 1; // HYX, ISO 32000 where the system needs it
constexpr int kCompatibleIsoOnly = 2;      // ISO 32000 always

class GeoRegistrationDialog : public wxFrame,
                              public viewtools::IGeoRegistrationWindow,
                              public RegistrationPointsOwner,
                              public NeatlineOwner {
public:
    // Which system selectCoordinateSystem chooses.
    enum class SystemTarget { Map, User };

    // Builds the hidden window in new mode; the compatibility choice starts
    // on the georegistration_format preference.
    explicit GeoRegistrationDialog(wxWindow* parent);
    // Destroys the neatline and registration points windows and takes the
    // native window out of the host's modeless table.
    ~GeoRegistrationDialog() override;

    // Modify mode: keeps the map frame (not owned) and fills the window from
    // it (system, points, neatline, display system, unit, description; for
    // a 3-D map frame the scales and axis names read from its matrix).
    void setFromMapframe(geokit::Mapframe& mapframe);
    // Also registers the native window with the host as a modeless dialog
    // after a successful show.
    bool Show(bool show = true) override;

    // RegistrationPointsOwner / NeatlineOwner completions.
    void onRegistrationPointsClosed() override;
    void onNeatlineClosed(bool accepted) override;

    // The label shown for a system text: "PDF" as it is; else an optional
    // "prefix:" becomes "prefix / ", followed by the name of the projected,
    // geographic or local system the rest defines (the prefix alone when
    // the rest does not parse).
    static wxString coordSysLabel(const wxString& text);
    // Whether OK may be pressed now.
    bool canAccept() const;
    // Asks whether to accept a system incompatible with the compatibility
    // choice ("map" or "user"); true exactly for Yes.
    static bool confirmIncompatibleSystem(const wxString& kind);
    // Runs the simple or the full selector for the target; true when a
    // system was chosen (the target text then holds it).
    bool selectCoordinateSystem(SystemTarget target);
    // The neatline becomes the registration page's crop-box corners.
    void setPageBoundsNeatline();

    // --- viewtools::IGeoRegistrationWindow ------------------------------
    void setSelectorLink(viewtools::MapframeSelectBase* selector) override { selector_ = selector; }
    viewtools::MapframeSelectBase* selectorLink() const override { return selector_; }
    int resultCode() const override;
    wxWindow* registrationPointsWindow() const override;
    void clearRegistrationPointsWindow() override;
    void* nativeWindow() const override;
    void showWindow(bool show) override { Show(show); }
    void classifyCoordSysText(geokit::Mapframe& mapframe) override { setFromMapframe(mapframe); }
    void detachFromParent() override;
    void closeWindow() override;

    // --- State, read by the map-frame creation and by tests --------------
    int result() const { return result_; }
    geokit::Mapframe* existingMapframe() const { return existing_; }
    const wxString& mapSystemText() const { return mapSystemText_; }
    const wxString& userSystemText() const { return userSystemText_; }
    const wxString& userUnits() const { return userUnits_; }
    const yanal::Polygon& worldPoints() const { return worldPoints_; }
    const yanal::Polygon& pagePoints() const { return pagePoints_; }
    const yanal::Polygon& neatline() const { return neatline_; }
    const wxString& systemKind() const { return systemKind_; }
    bool modified() const { return modified_; }
    bool ogcOnly() const { return ogcOnly_; }
    bool is3D() const { return is3D_; }
    const wxString& axisX() const { return axisX_; }
    const wxString& axisY() const { return axisY_; }
    const wxString& axisZ() const { return axisZ_; }
    const wxString& elevationUnit() const { return elevationUnit_; }
    const toolkit::Uuid& modelId() const { return modelId_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double scaleZ() const { return scaleZ_; }
    NeatlineDialog* neatlineWindow() const { return neatlineWindow_; }
    RegistrationPointsDialog* pointsWindow() const { return pointsWindow_.get(); }

    wxTextCtrl* descriptionBox() const { return descriptionBox_; }
    wxCheckBox* sameAsMapBox() const { return sameAsMapBox_; }
    guikit::zvqStaticText* userSystemLabel() const { return userSystemLabel_; }
    wxButton* userCoordinatesButton() const { return userCoordinatesButton_; }
    guikit::zvqStaticText* compatibilityLabel() const { return compatibilityLabel_; }
    wxButton* mapCoordinatesButton() const { return mapCoordinatesButton_; }
    guikit::zvqStaticText* mapSystemLabel() const { return mapSystemLabel_; }
    wxButton* neatlineButton() const { return neatlineButton_; }
    wxButton* registrationPointsButton() const { return registrationPointsButton_; }
    guikit::zvqStaticText* registrationPointsLabel() const { return registrationPointsLabel_; }
    wxChoice* compatibilityChoice() const { return compatibilityChoice_; }
    guikit::zvqStaticText* neatlineLabel() const { return neatlineLabel_; }
    wxButton* okButton() const { return okButton_; }
    wxButton* cancelButton() const { return cancelButton_; }
    wxCheckBox* threeDBox() const { return threeDBox_; }

    // --- Event handlers (public so that tests can drive them) -------------
    void OnMapCoordinatesButtonClick(wxCommandEvent& event);
    void OnUserCoordinatesButtonClick(wxCommandEvent& event);
    void OnRegistrationPointsButtonClick(wxCommandEvent& event);
    void OnNeatlineButtonClick(wxCommandEvent& event);
    void OnSameAsMapCheckBox(wxCommandEvent& event);
    void On3DCheckBox(wxCommandEvent& event);
    void OnCompatibilityChoice(wxCommandEvent& event);
    void OnDescriptionText(wxCommandEvent& event);
    // Creates or changes the map frame (georeg/GeoRegistrationOk.cpp).
    void OnOkButtonClick(wxCommandEvent& event);
    void OnCancelButtonClick(wxCommandEvent& event);
    void OnHelpButtonClick(wxCommandEvent& event);

private:
    void buildLayout();
    void connectEvents();
    // The OK and Cancel handlers disconnected, the result set, and the
    // linked selector told.
    void endWith(int result);
    // OGC-only mode follows the choice's selection.
    void updateOgcOnly();
    void updateOkButton();
    // "PROJECTED", "LOCAL" or "GEOGRAPHIC" for a system text.
    static wxString systemKindOf(const wxString& text);
    bool runFullSelector(SystemTarget target);
    bool runSimpleSelector(SystemTarget target);
    // Enables or disables the front document's window (its wx wrapper).
    void enableDocumentWindow(bool enable);
    // The neatline window out of the host's table and gone with its parent.
    void endNeatlineWindow();
    void fill3DFromMapframe(geokit::Mapframe& mapframe);
    void fillDisplaySystemFromMapframe(const geokit::Mapframe& mapframe);

    // --- Map-frame creation on OK (georeg/GeoRegistrationOk.cpp) ----------
    // Declared and defined by the map-frame creation; add here only.
    // Asks about a map or user system the compatibility choice cannot
    // write as it is; false when the user answers No (the window stays).
    bool confirmSystemsForOk();
    // The window's state as the map-frame creation reads it.
    MapframeRequest mapframeRequest() const;
    // --- end of map-frame creation block ---------------------------------

    wxTextCtrl* descriptionBox_ = nullptr;
    wxCheckBox* sameAsMapBox_ = nullptr;
    guikit::zvqStaticText* userSystemLabel_ = nullptr;
    wxButton* userCoordinatesButton_ = nullptr;
    guikit::zvqStaticText* descriptionLabel_ = nullptr;
    guikit::zvqStaticText* compatibilityLabel_ = nullptr;
    wxButton* mapCoordinatesButton_ = nullptr;
    guikit::zvqStaticText* mapSystemLabel_ = nullptr;
    wxButton* neatlineButton_ = nullptr;
    wxButton* registrationPointsButton_ = nullptr;
    guikit::zvqStaticText* registrationPointsLabel_ = nullptr;
    wxChoice* compatibilityChoice_ = nullptr;
    guikit::zvqStaticText* neatlineLabel_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    wxCheckBox* threeDBox_ = nullptr;

    geokit::Mapframe* existing_ = nullptr;
    wxString mapSystemText_;
    wxString userSystemText_;
    wxString userUnits_;
    yanal::Polygon worldPoints_;
    yanal::Polygon pagePoints_;
    yanal::Polygon neatline_;
    wxWindow* parentWindow_;
    wxString systemKind_;
    NeatlineDialog* neatlineWindow_ = nullptr;
    // The host parent window the neatline window was made in; owned, goes
    // with it.
    wxWindow* neatlineParent_ = nullptr;
    // Tracked: a parent that goes first takes the window with it.
    wxWeakRef<RegistrationPointsDialog> pointsWindow_;
    viewtools::MapframeSelectBase* selector_ = nullptr;
    bool modified_ = false;
    bool ogcOnly_ = false;
    bool is3D_ = false;
    wxString axisX_;
    wxString axisY_;
    wxString axisZ_;
    wxString elevationUnit_;
    toolkit::Uuid modelId_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    double scaleZ_ = 1.0;
    int result_ = kResultOpen;
    // The handle this window put into the host's modeless table; null when
    // none.
    void* registeredHandle_ = nullptr;
};

// Installs the factory through which the map-frame selector's New and
// Modify make this window.
void installGeoRegistrationWindowFactory();

} // namespace vantorel::georeg
