#pragma once
// "Registration Points": the window that holds the registration points of
// the map frame the georegistration window is making or changing. Each row
// pairs a page position (a model position for a 3-D map frame) with world
// coordinates as the user typed them. The window fits a transform from page
// to world through the rows and lists every row's residual and the mean
// error; rows are added and changed one at a time through the select-point
// window (georeg/SelectPointDialog.h), or for a 3-D map frame come from the
// 3-D registration wizard; whole sets are read from registration XML files
// (geokit/GeoRegConfig.h). OK fills the page and world polygons from the
// rows and tells the owner; Cancel only tells the owner.
//
// In a projected registration, rows entered as longitude and latitude are
// transformed into the registration system (through its geographic base)
// before fitting; a row whose transformation fails is left out of the
// polygons. Every number text the window writes or reads is in the C
// locale, whatever the process locale.
//
// Failure: a fit or transformation that fails while refreshing shows "The
// application was unable to process the registration points." and disables
// OK; the rows stay. Import errors show the file's error text or "An error
// occurred while parsing the XML file."; the rows then stay as they were.
//
// Ownership: wx owns the window (Destroy); it owns its select-point window
// and its registration system. The owner is not owned and must outlive the
// window's OK and Cancel. Thread: the host's user-interface thread only,
// with wx running.

#include "georeg/SelectPointDialog.h"
#include "toolkit/yanal/Polygon.h"

#include <wx/frame.h>
#include <wx/string.h>

#include <memory>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxInitDialogEvent;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

namespace vantorel::geokit {
class CoordSys;
}

namespace vantorel::georeg {

class RegistrationPointsDialog;

// The window that opened the registration points window (the
// georegistration window).
class RegistrationPointsOwner {
public:
    virtual ~RegistrationPointsOwner() = default;
    // After OK (result kRegistrationPointsOk) or Cancel. The owner reads the
    // result, the polygons and, for 3-D, the axis names, elevation unit and
    // scales; it hides the window and closes the select-point window.
    virtual void onRegistrationPointsClosed() = 0;
};

constexpr int kRegistrationPointsOk = 5100;
constexpr int kRegistrationPointsCancel = 5101;

constexpr const char* kUnableToProcessPoints = "The application was unable to process the registration points.";
constexpr const char* kXmlParseError = "An error occurred while parsing the XML file.";

// One registration point; copied by value.
struct RegistrationPointRow {
    double page[3] = {0, 0, 0};  // page position (model position in 3-D)
    wxString worldX;              // easting, longitude or local x, as typed or loaded
    wxString worldY;              // northing, latitude or local y
    wxString worldZ;              // elevation; empty in 2-D
    bool enteredAsGeographic = false;
};

// The world point of a row: x and y read together as a coordinate pair
// (plain numbers, or angles with hemisphere letters), both 0 when the pair
// does not read; z absent (HUGE_VAL) when its text is empty, 0 when it does
// not read as a number.
yanal::Point readRegistrationPoint(const RegistrationPointRow& row);

class RegistrationPointsDialog : public wxFrame, public SelectPointOwner {
public:
    // What the 3-D Add runs when the Show3dWizard preference is on: the 3-D
    // registration wizard, parented to the dialog's parent window, which
    // loads its result through importPointsFile. Null: Add does nothing.
    using Wizard3dRunner = void (*)(RegistrationPointsDialog& dialog, wxWindow* parent);
    static void setWizard3dRunner(Wizard3dRunner runner);

    // Builds the hidden window. systemKind is "PROJECTED", "GEOGRAPHIC" or
    // "LOCAL" (SelectPointDialog's kinds).
    RegistrationPointsDialog(wxWindow* parent, const wxString& systemKind, bool is3D);
    // Destroys the select-point window.
    ~RegistrationPointsDialog() override;

    void setOwner(RegistrationPointsOwner* owner) { owner_ = owner; }
    // The system the world coordinates are in; set by the owner before the
    // window is shown. Null: no system (projected rows entered as longitude
    // and latitude then cannot be transformed).
    void setRegistrationSystem(std::unique_ptr<geokit::CoordSys> system);
    const geokit::CoordSys* registrationSystem() const { return registrationSystem_.get(); }

    // Replaces every row by the pairs (same length), world texts "%16f" (z
    // too in 3-D), then refreshPoints. With at least one pair the system
    // kind follows the registration system.
    void setPoints(const yanal::Polygon& pagePolygon, const yanal::Polygon& worldPolygon);
    // Fits, lists the rows with their residuals and sets the buttons.
    void refreshPoints();
    // Reads a registration XML file (the extension, in any case, must be
    // "xml"; other files are ignored) and replaces the points, the axis
    // names, the scales and the elevation unit with the file's.
    void importPointsFile(const wxString& path);
    // SelectPointOwner: takes the select-point window's point (unless it was
    // cancelled) as a new row, or into the row being modified.
    void acceptSelectedPoint() override;

    // Filled by OK.
    const yanal::Polygon& worldPolygon() const { return worldPolygon_; }
    const yanal::Polygon& pagePolygon() const { return pagePolygon_; }
    // kRegistrationPointsOk, kRegistrationPointsCancel, 0 before either.
    int result() const { return result_; }

    const std::vector<RegistrationPointRow>& rows() const { return rows_; }
    const wxString& systemKind() const { return systemKind_; }
    int selectedRow() const { return selectedRow_; }
    bool entryMode() const { return entryMode_; }
    bool is3D() const { return is3D_; }
    const wxString& axisX() const { return axisX_; }
    const wxString& axisY() const { return axisY_; }
    const wxString& axisZ() const { return axisZ_; }
    const wxString& elevationUnit() const { return elevationUnit_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double scaleZ() const { return scaleZ_; }
    wxWindow* parentWindow() const { return parentWindow_; }
    SelectPointDialog* selectPointWindow() const { return selectPointWindow_; }
    // Closes and deletes the select-point window, when there is one; not
    // for the select-point window's own handlers.
    void closeSelectPointWindow() { replaceSelectPointWindow(nullptr); }

    wxListCtrl* list() const { return list_; }
    wxTextCtrl* meanErrorBox() const { return meanErrorBox_; }
    wxButton* addButton() const { return addButton_; }
    wxButton* modifyButton() const { return modifyButton_; }
    wxButton* removeButton() const { return removeButton_; }
    wxButton* importButton() const { return importButton_; }
    wxButton* okButton() const { return okButton_; }
    wxButton* cancelButton() const { return cancelButton_; }

    void OnAddButtonClick(wxCommandEvent& event);
    void OnModifyButtonClick(wxCommandEvent& event);
    void OnRemoveButtonClick(wxCommandEvent& event);
    void OnImportPointsButtonClick(wxCommandEvent& event);
    void OnOkButtonClick(wxCommandEvent& event);
    void OnCancelButtonClick(wxCommandEvent& event);
    void OnPointSelected(wxListEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);

private:
    void buildLayout();
    void insertColumns();
    // The rows as polygons; false when a row could not be transformed.
    bool buildPolygons(yanal::Polygon& page, yanal::Polygon& world) const;
    // Steps of refreshPoints; fitAndList throws on failure.
    void fitAndList(int count);
    void listRow(size_t index, const wxString& error);
    void listWithoutErrors();
    void sizeColumns();
    void selectFirstRow();
    void setButtons(int count);
    void markSelectedRow();
    // The select-point window replaced by window (null: none), registered
    // with the host as a modeless dialog; the one before is destroyed.
    void replaceSelectPointWindow(SelectPointDialog* window);
    void showSelectPointWindow();

    wxTextCtrl* meanErrorBox_ = nullptr;
    wxButton* addButton_ = nullptr;
    wxButton* modifyButton_ = nullptr;
    wxButton* removeButton_ = nullptr;
    wxButton* importButton_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

    yanal::Polygon worldPolygon_;
    yanal::Polygon pagePolygon_;
    RegistrationPointsOwner* owner_ = nullptr;
    SelectPointDialog* selectPointWindow_ = nullptr;
    void* selectPointHandle_ = nullptr;  // as registered with the host
    wxWindow* parentWindow_;
    wxString systemKind_;
    std::vector<RegistrationPointRow> rows_;
    std::unique_ptr<geokit::CoordSys> registrationSystem_;
    int selectedRow_ = -1;
    bool entryMode_ = true;
    bool is3D_;
    wxString axisX_;
    wxString axisY_;
    wxString axisZ_;
    wxString elevationUnit_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    double scaleZ_ = 1.0;
    int result_ = 0;
};

} // namespace vantorel::georeg
