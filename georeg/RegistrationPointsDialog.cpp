/*
 * Lets the user gather pairs of page and world points, shows how well a transformation fits them,
 * and reports the outcome to its owner. The rows in rows_ are the working copy. Adding, modifying,
 * removing or importing changes them and then runs refreshPoints, which rebuilds the list, fits,
 * selects the first row and sets the buttons. Add in 2-D and Modify hide this frame behind a
 * select-point window, and acceptSelectedPoint brings it back with the picked point. The polygons
 * are rebuilt from the rows on OK. setRegistrationSystem must come before setPoints, which derives
 * the kind of coordinates from that system.
 */
#include "georeg/RegistrationPointsDialog.h"

#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "geokit/GeoRegConfig.h"
#include "georeg/PointMarker.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/UserPreferences.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/yanal/Exn.h"
#include "toolkit/yanal/Transform.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace vantorel::georeg {

namespace {

using guikit::kDialogItemBorder;
using guikit::kDialogLabelWrapWidth;
constexpr int kPointsListWidth = 481;
constexpr int kPointsListHeight = 85;
constexpr int kPointsMinColumnWidth = 20;
constexpr int kPointsFrameMargin = 10;
constexpr double kPointsExactFit = 1e-6;

// One runner shared by all these windows in the process. While it is null, the Wizard button
// erases the marker and does nothing more.
RegistrationPointsDialog::Wizard3dRunner theWizard3dRunner = nullptr;

// printf of one value in the C locale, whatever the process locale: the
// listing and the files it writes are read back in the C locale.
wxString cNumberText(const char* format, double value) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // uselocale switches the calling thread only, so other threads keep their locale. The previous
    // one must be put back before returning, or later formatting on this thread would change.
    const locale_t previous = uselocale(cLocale);
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    uselocale(previous);
    return wxString::FromUTF8(text);
}

// The caption is translated here, but the text must arrive ready to show, since an import passes
// on the point set's own error text.
void showPointsBox(wxWindow* parent, const char* caption, const wxString& text, platform::BoxIcon icon) {
    platform::MessageBoxRequest request;
    request.caption = guikit::translatedText(caption).utf8_string();
    request.text = text.utf8_string();
    request.icon = icon;
    request.parent = parent;
    libacro::runModalMessageBox(request);
}

// The front document's page view; null without one (or when the host has
// none to give).
host::AVPageView pointsFrontView() {
    try {
        return libacro::activePageView();
    } catch (const host::Error&) {
        return host::AVPageView();
    }
}

// A marker that cannot be erased must not stop the action that asked for it, so host errors end
// here.
void erasePointsMarker() {
    try {
        if (const host::AVPageView view = pointsFrontView())
            eraseSelectedPointMarker(view);
    } catch (const host::Error&) {
    }
}

// A row written from a point set: "%16f" texts, z only in 3-D.
RegistrationPointRow rowFromPair(const yanal::Point& page, const yanal::Point& world, bool is3D, bool geographic) {
    RegistrationPointRow row;
    row.page[0] = page.x;
    row.page[1] = page.y;
    row.page[2] = page.z;
    // World values become text with six decimals, so 0.1234567 is kept as 0.123457 and later fits
    // use that rounded value. Page values stay full doubles. The width of 16 pads on the left:
    // 12.5 gets seven leading spaces.
    row.worldX = cNumberText("%16f", world.x);
    row.worldY = cNumberText("%16f", world.y);
    if (is3D)
        row.worldZ = cNumberText("%16f", world.z);
    row.enteredAsGeographic = geographic;
    return row;
}

} // namespace

// Turns a row's texts back into numbers. The x and y texts are parsed as a pair, so if that fails
// both become 0, even when one of them was readable. A height that cannot be parsed becomes 0 on
// its own, and an empty one is not parsed at all.
yanal::Point readRegistrationPoint(const RegistrationPointRow& row) {
    yanal::Point point;
    if (!geokit::parseAngle(row.worldX.utf8_str().data(), row.worldY.utf8_str().data(), point.x, point.y, true))
        point.x = point.y = 0;
    if (!row.worldZ.empty()) {
        double z = 0;
        point.z = geokit::parseNumber(row.worldZ.utf8_str().data(), z) ? z : 0;
    }
    return point;
}

void RegistrationPointsDialog::setWizard3dRunner(Wizard3dRunner runner) { theWizard3dRunner = runner; }

RegistrationPointsDialog::RegistrationPointsDialog(wxWindow* parent, const wxString& systemKind, bool is3D)
    : wxFrame(parent, wxID_ANY, guikit::translatedText("Registration Points"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "id"),
      parentWindow_(parent), systemKind_(systemKind), is3D_(is3D), axisX_(guikit::translatedText("x")),
      axisY_(guikit::translatedText("y")), axisZ_(guikit::translatedText("z")) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The columns go into the list that buildLayout creates, so this order is fixed.
    buildLayout();
    insertColumns();
    Bind(wxEVT_INIT_DIALOG, &RegistrationPointsDialog::OnInitDialog, this);
}

// The select-point window hangs under a hidden parent frame of its own, so wx does not delete it
// along with this one. It has to be removed here, which also clears its pointer back to this
// object.
RegistrationPointsDialog::~RegistrationPointsDialog() { replaceSelectPointWindow(nullptr); }

void RegistrationPointsDialog::buildLayout() {
    auto* grid = new wxFlexGridSizer(1);
    grid->AddGrowableCol(0);
    grid->Add(new guikit::zvqStaticText(kDialogLabelWrapWidth, this, wxID_ANY,
                                        guikit::translatedText("Registration Points"), wxDefaultPosition, wxDefaultSize,
                                        0, "ID_RegistrationPointsStaticText"),
              0, wxALL | wxEXPAND, kDialogItemBorder);
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(kPointsListWidth, kPointsListHeight),
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    grid->Add(list_, 1, wxALL | wxEXPAND, kDialogItemBorder);

    // In 3-D the first button starts the wizard or, with the preference off, is disabled, because
    // the select-point window supplies no world height. 3-D points then come from an import or
    // from setPoints.
    const bool wizard = is3D_ && plugin::UserPreferences::instance().show3dWizard;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addButton_ = new wxButton(this, wxID_ANY, guikit::translatedText(wizard ? "Wizard" : "Add"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "ID_AddButton");
    modifyButton_ = new wxButton(this, wxID_ANY, guikit::translatedText("Modify"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_ModifyButton");
    removeButton_ = new wxButton(this, wxID_ANY, guikit::translatedText("Remove"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_RemoveButton");
    // Both start disabled because there are no rows yet. setButtons enables them later for 2-D
    // only, so in 3-D they stay off.
    modifyButton_->Disable();
    removeButton_->Disable();
    if (is3D_ && !wizard)
        addButton_->Disable();
    auto* meanLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, this, wxID_ANY, guikit::translatedText("Mean Error"),
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT, "ID_MeanErrorStaticText");
    meanErrorBox_ = new wxTextCtrl(this, wxID_ANY, guikit::translatedText("n/a"), wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_STATIC, wxDefaultValidator, "ID_MeanErrorTextCtrl");
    meanErrorBox_->Disable();
    row->Add(addButton_, 0, wxALL, kDialogItemBorder);
    row->Add(modifyButton_, 0, wxALL, kDialogItemBorder);
    row->Add(removeButton_, 0, wxALL, kDialogItemBorder);
    row->Add(meanLabel, 1, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    row->Add(meanErrorBox_, 0, wxALL, kDialogItemBorder);
    grid->Add(row, 1, wxALL | wxEXPAND, kDialogItemBorder);

    grid->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "ID_STATICLINE1"),
              0, wxALL | wxEXPAND, kDialogItemBorder);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    importButton_ = new wxButton(this, wxID_ANY, guikit::translatedText("Import Points"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "ID_FileOpenButton");
    bottom->Add(importButton_, 0, wxALL, kDialogItemBorder);
    bottom->AddStretchSpacer();
    auto* buttons = new wxStdDialogButtonSizer();
    okButton_ = new wxButton(this, kRegistrationPointsOk, guikit::translatedText("OK"));
    cancelButton_ = new wxButton(this, kRegistrationPointsCancel, guikit::translatedText("Cancel"));
    okButton_->Disable();
    buttons->AddButton(okButton_);
    buttons->AddButton(cancelButton_);
    buttons->Realize();
    // Return answers OK, except in the points' grid, which keeps it.
    guikit::useDefaultButton(*this, okButton_);
    bottom->Add(buttons, 0, wxALL, kDialogItemBorder);
    grid->Add(bottom, 1, wxALL | wxEXPAND, kDialogItemBorder);

    SetSizer(grid);
    grid->Fit(this);

    addButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnAddButtonClick, this);
    modifyButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnModifyButtonClick, this);
    removeButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnRemoveButtonClick, this);
    importButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnImportPointsButtonClick, this);
    okButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnOkButtonClick, this);
    cancelButton_->Bind(wxEVT_BUTTON, &RegistrationPointsDialog::OnCancelButtonClick, this);
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &RegistrationPointsDialog::OnPointSelected, this);
}

// The column order must match the order in which listRow fills the cells: five columns in 2-D and
// seven in 3-D, with the error last.
void RegistrationPointsDialog::insertColumns() {
    list_->DeleteAllColumns();
    std::vector<const char*> headers = {"Gx", "Gy"};
    if (is3D_)
        headers.push_back("Gz");
    headers.insert(headers.end(), {"Px", "Py"});
    if (is3D_)
        headers.push_back("Pz");
    headers.push_back("Error");
    for (size_t i = 0; i < headers.size(); ++i) {
        list_->InsertColumn(long(i), guikit::translatedText(headers[i]));
        list_->SetColumnWidth(int(i), wxLIST_AUTOSIZE_USEHEADER);
    }
}

// Takes ownership of the system, and null stands for local coordinates. Rows already present are
// neither converted nor listed again, so a new system shows its effect at the next refresh.
void RegistrationPointsDialog::setRegistrationSystem(std::unique_ptr<geokit::CoordSys> system) {
    registrationSystem_ = std::move(system);
}

// Geographic rows of a projected registration go through one transformation
// from the system's geographic base; a row it cannot convert is left out.
bool RegistrationPointsDialog::buildPolygons(yanal::Polygon& page, yanal::Polygon& world) const {
    page.clear();
    world.clear();
    std::unique_ptr<geokit::CtEngine> engine;
    // Built once for all rows. It stays null without a registration system, and then each
    // geographic row of a projected registration counts as not convertible.
    if (systemKind_ == SelectPointDialog::kProjected && registrationSystem_)
        engine = std::make_unique<geokit::CtEngine>(registrationSystem_->geographic(), *registrationSystem_);
    bool complete = true;
    for (const RegistrationPointRow& row : rows_) {
        yanal::Point point = readRegistrationPoint(row);
        if (systemKind_ == SelectPointDialog::kProjected && row.enteredAsGeographic) {
            yanal::Point converted;
            if (!engine || !geokit::CtEngine::transformPoint(*engine, point, converted)) {
                complete = false;
                continue;
            }
            point = converted;
        }
        // Both polygons grow together, after the conversion has succeeded, so point i of one
        // always belongs to point i of the other. A skipped row leaves no gap in either.
        world.add(point);
        // A page point has no height in 2-D: the fit keeps flat data flat.
        page.add(is3D_ ? yanal::Point(row.page[0], row.page[1], row.page[2]) : yanal::Point(row.page[0], row.page[1]));
    }
    // False warns that polygon indexes no longer match row indexes. With three rows of which the
    // second failed, polygon point 1 comes from row 2.
    return complete;
}

// Rebuilds the whole display from rows_ and must run after each change to them. A failed fit is
// shown to the user and not passed on to the caller. The sizing needs the filled list, and
// setButtons comes after the fit because it overrides the OK button for zero rows and for one.
void RegistrationPointsDialog::refreshPoints() {
    list_->DeleteAllItems();
    const int count = int(rows_.size());
    try {
        fitAndList(count);
    } catch (const yanal::Exn&) {
        listWithoutErrors();
    } catch (const host::Error&) {
        listWithoutErrors();
    } catch (const std::exception&) {
        listWithoutErrors();
    }
    sizeColumns();
    selectFirstRow();
    setButtons(count);
    GetSizer()->Fit(this);
}

// Throws on a failed fit or a row that could not be transformed (with four
// rows or more, where every row needs its polygon point).
void RegistrationPointsDialog::fitAndList(int count) {
    yanal::Polygon page;
    yanal::Polygon world;
    const bool complete = buildPolygons(page, world);
    if (count >= 4 && !complete)
        throw yanal::Exn(kUnableToProcessPoints);
    // Residuals need the fit through every row: an affine fit in the plane
    // is determined by three points (their residuals are then 0), one in
    // space by four.
    const int determiningRows = is3D_ ? 4 : 3;
    if (count >= determiningRows && complete) {
        yanal::Transform transform;
        // The arguments run from page to world here, while the two-row check below runs the other
        // way. A fit that throws skips the line that enables OK and ends in listWithoutErrors.
        yanal::fitTransform(page, world, transform);
        okButton_->Enable();
        std::vector<double> residuals;
        double sum = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            // Indexing both polygons by row is valid only because complete was checked above.
            residuals.push_back(yanal::Transform::residual(world[i], transform, page[i]));
            sum += residuals.back();
        }
        if (sum < kPointsExactFit)
            sum = 0;
        for (size_t i = 0; i < rows_.size(); ++i)
            listRow(i, cNumberText("%10.2f", residuals[i]));
        // The mean is over the points: residuals 0.5, 1.0, 1.5 and 1.0 sum to 4 and show as
        // 1.0000. The count is at least three here, so there is no division by zero.
        meanErrorBox_->ChangeValue(cNumberText("%.4f", sum / double(world.count())));
        return;
    }
    // Reached in 2-D with exactly two rows, or with three of which one could not be converted. OK
    // is enabled if the points can be fitted, but the errors still read "n/a" because so few
    // points leave nothing to measure.
    if (!is3D_ && count >= 2) {
        // Only proves the points usable: the world-to-page fit is not kept.
        yanal::Transform proof;
        yanal::fitTransform(world, page, proof);
        okButton_->Enable();
    }
    if (count == 0 && !is3D_)
        return;
    for (size_t i = 0; i < rows_.size(); ++i)
        listRow(i, guikit::translatedText("n/a"));
    meanErrorBox_->ChangeValue(guikit::translatedText("n/a"));
}

// The failure path: every row without an error, OK off, and the box.
void RegistrationPointsDialog::listWithoutErrors() {
    // The fit may have listed some rows before it threw, so the list is emptied again to avoid
    // showing them twice.
    list_->DeleteAllItems();
    okButton_->Disable();
    for (size_t i = 0; i < rows_.size(); ++i)
        listRow(i, guikit::translatedText("n/a"));
    meanErrorBox_->ChangeValue(guikit::translatedText("n/a"));
    showPointsBox(this, "Error", guikit::translatedText(kUnableToProcessPoints), platform::BoxIcon::Error);
}

// Adds one row to the list. World values appear as the texts they are kept as, page values with
// two decimals. The running column number absorbs the height columns: the error lands in column 4
// in 2-D and in column 6 in 3-D.
void RegistrationPointsDialog::listRow(size_t index, const wxString& error) {
    const RegistrationPointRow& row = rows_[index];
    const long item = list_->InsertItem(long(index), row.worldX);
    int column = 1;
    list_->SetItem(item, column++, row.worldY);
    if (is3D_)
        list_->SetItem(item, column++, row.worldZ);
    list_->SetItem(item, column++, cNumberText("%10.2f", row.page[0]));
    list_->SetItem(item, column++, cNumberText("%10.2f", row.page[1]));
    if (is3D_)
        list_->SetItem(item, column++, cNumberText("%10.2f", row.page[2]));
    list_->SetItem(item, column, error);
}

void RegistrationPointsDialog::sizeColumns() {
    const bool hasItems = list_->GetItemCount() > 0;
    for (int i = 0; i < list_->GetColumnCount(); ++i) {
        // Sizing to the contents needs contents, so an empty list takes its widths from the
        // headers instead.
        if (!hasItems) {
            list_->SetColumnWidth(i, wxLIST_AUTOSIZE_USEHEADER);
            continue;
        }
        list_->SetColumnWidth(i, wxLIST_AUTOSIZE);
        if (list_->GetColumnWidth(i) < kPointsMinColumnWidth)
            list_->SetColumnWidth(i, kPointsMinColumnWidth);
    }
    SetSize(list_->GetSize().GetWidth() + kPointsFrameMargin, GetSize().GetHeight());
}

// Selecting runs OnPointSelected through the list's event where the
// toolkit sends one; it is run here as well so that the first point is
// marked whichever way the toolkit behaves.
void RegistrationPointsDialog::selectFirstRow() {
    if (list_->GetItemCount() == 0)
        return;
    list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // If the list's event has already marked the row, this second call does no harm, since marking
    // begins by erasing the previous marker.
    markSelectedRow();
}

// Zero rows switch everything off. One row is enough for OK in 3-D, which is what the wizard
// delivers together with its scales, but not in 2-D. From two rows on, OK is left as the fit or
// its failure path set it.
void RegistrationPointsDialog::setButtons(int count) {
    if (count == 0) {
        modifyButton_->Disable();
        removeButton_->Disable();
        okButton_->Disable();
    } else if (count == 1) {
        okButton_->Enable(is3D_);
        if (!is3D_) {
            modifyButton_->Enable();
            removeButton_->Enable();
        }
    } else if (!is3D_) {
        modifyButton_->Enable();
        removeButton_->Enable();
    }
}

// Replaces all points. The arguments must not be this object's own polygons, because those are
// cleared before the arguments are read.
void RegistrationPointsDialog::setPoints(const yanal::Polygon& pagePolygon, const yanal::Polygon& worldPolygon) {
    pagePolygon_.clear();
    worldPolygon_.clear();
    rows_.clear();
    wxString derived = SelectPointDialog::kLocal;
    if (registrationSystem_ && registrationSystem_->isGeographic())
        derived = SelectPointDialog::kGeographic;
    else if (registrationSystem_ && registrationSystem_->isProjected())
        derived = SelectPointDialog::kProjected;
    // Points without a partner are dropped: five page points and four world points give four rows.
    const size_t count = std::min(pagePolygon.count(), worldPolygon.count());
    for (size_t i = 0; i < count; ++i) {
        pagePolygon_.add(pagePolygon[i]);
        worldPolygon_.add(worldPolygon[i]);
        // Rows count as geographic only when the system itself is. Under a projected system the
        // given world points are taken as already projected, so buildPolygons does not convert
        // them.
        rows_.push_back(rowFromPair(pagePolygon[i], worldPolygon[i], is3D_, derived == SelectPointDialog::kGeographic));
    }
    // An empty set says nothing about its coordinates, so the kind given earlier stays in force.
    if (count > 0)
        systemKind_ = derived;
    refreshPoints();
}

void RegistrationPointsDialog::OnPointSelected(wxListEvent&) { markSelectedRow(); }

// Brings selectedRow_ and the marker on the page in line with the list. Without a selection the
// row becomes -1, and the old marker is gone by then. Without a page view the row is still
// recorded, so Modify works with no document open.
void RegistrationPointsDialog::markSelectedRow() {
    erasePointsMarker();
    const long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    selectedRow_ = item >= 0 && item < long(rows_.size()) ? int(item) : -1;
    if (selectedRow_ < 0)
        return;
    const host::AVPageView view = pointsFrontView();
    if (!view)
        return;
    const RegistrationPointRow& row = rows_[size_t(selectedRow_)];
    const host::Fixed x = host::fixedFromDouble(row.page[0]);
    const host::Fixed y = host::fixedFromDouble(row.page[1]);
    try {
        drawSelectedPointMarker(view, x, y);
        // The point and its document are recorded only once the drawing has succeeded, so a failed
        // drawing leaves the earlier record alone.
        PointMarkerState& marker = pointMarkerState();
        marker.markedPoint = host::FixedPoint{x, y};
        marker.markedDocument = host::avPageViewGetAVDoc(view);
    } catch (const host::Error&) {
    }
}

void RegistrationPointsDialog::OnAddButtonClick(wxCommandEvent&) {
    erasePointsMarker();
    if (is3D_ && plugin::UserPreferences::instance().show3dWizard) {
        // The runner gets this frame's parent for its wizard and loads the result through
        // importPointsFile, so there is nothing to refresh here.
        if (theWizard3dRunner)
            theWizard3dRunner(*this, parentWindow_);
        return;
    }
    // With no row chosen, acceptSelectedPoint appends the picked point instead of overwriting a
    // row.
    selectedRow_ = -1;
    // A window left from an earlier pick is used again with its boxes set to "0.000000". It keeps
    // the entry mode it had, while a new one starts in the mode remembered from the last accepted
    // point.
    if (selectPointWindow_) {
        selectPointWindow_->xBox()->ChangeValue(cNumberText("%.6f", 0));
        selectPointWindow_->yBox()->ChangeValue(cNumberText("%.6f", 0));
    } else {
        replaceSelectPointWindow(new SelectPointDialog(libacro::createHiddenParentFrame(), systemKind_, entryMode_));
    }
    showSelectPointWindow();
}

void RegistrationPointsDialog::OnModifyButtonClick(wxCommandEvent&) {
    if (selectedRow_ < 0 || selectedRow_ >= int(rows_.size()))
        return;
    const RegistrationPointRow& row = rows_[size_t(selectedRow_)];
    // Modify always makes a new window, because the entry mode is given at construction and must
    // be that of this row. selectedRow_ stays set, which tells acceptSelectedPoint to overwrite
    // the row.
    replaceSelectPointWindow(
        new SelectPointDialog(libacro::createHiddenParentFrame(), systemKind_, row.enteredAsGeographic));
    selectPointWindow_->setPoint(row.page[0], row.page[1], row.worldX, row.worldY);
    showSelectPointWindow();
}

// Takes ownership of the new window, or just removes the old one when given null. The old window
// leaves the host's list of modeless windows before it is deleted, so the host never holds the
// handle of a dead window.
void RegistrationPointsDialog::replaceSelectPointWindow(SelectPointDialog* window) {
    if (selectPointWindow_) {
        libacro::unregisterModelessQuietly(selectPointHandle_);
        // Never called from the select-point window's own handlers, so it
        // can go at once.
        selectPointWindow_->setOwner(nullptr);
        delete selectPointWindow_;
    }
    selectPointWindow_ = window;
    if (!window)
        return;
    window->setOwner(this);
    // Registration is optional: without a handle, or when the host refuses, the window is still
    // used.
    if (void* handle = window->GetHandle()) {
        try {
            host::avWinRegisterModeless(handle);
            selectPointHandle_ = handle;
        } catch (const host::Error&) {
        }
    }
}

void RegistrationPointsDialog::showSelectPointWindow() {
    libacro::showOnScreen(selectPointWindow_);
    Hide();
}

void RegistrationPointsDialog::OnRemoveButtonClick(wxCommandEvent&) {
    erasePointsMarker();
    const long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The selection is read from the list again because Add sets selectedRow_ to -1 without
    // touching what is highlighted. With nothing selected the list is merely refreshed.
    selectedRow_ = item >= 0 && item < long(rows_.size()) ? int(item) : -1;
    if (selectedRow_ >= 0)
        rows_.erase(rows_.begin() + selectedRow_);
    refreshPoints();
}

// Finishes a pick started by Add or Modify and shows this frame again. Cancel leaves the rows
// alone but still refreshes, which also puts back the marker that Add erased.
void RegistrationPointsDialog::acceptSelectedPoint() {
    libacro::showOnScreen(this);
    SelectPointDialog* window = selectPointWindow_;
    if (!window)
        return;
    if (window->result() != kSelectPointCancel) {
        RegistrationPointRow row;
        const double* picked = window->pickedPoint();
        row.page[0] = picked[0];
        row.page[1] = picked[1];
        row.page[2] = picked[2];
        row.worldX = window->xText();
        row.worldY = window->yText();
        row.enteredAsGeographic = window->geographicMode();
        if (selectedRow_ >= 0 && selectedRow_ < int(rows_.size())) {
            RegistrationPointRow& target = rows_[size_t(selectedRow_)];
            // The fields are copied one by one so that the row keeps its world height, which the
            // select-point window does not supply.
            std::copy(row.page, row.page + 3, target.page);
            target.worldX = row.worldX;
            target.worldY = row.worldY;
            target.enteredAsGeographic = row.enteredAsGeographic;
            selectedRow_ = -1;
        } else {
            rows_.push_back(row);
        }
        entryMode_ = window->geographicMode();
    }
    refreshPoints();
    window->okButton()->Disable();
    // The window is hidden and not deleted, so the next Add can use it again.
    window->Hide();
}

void RegistrationPointsDialog::OnImportPointsButtonClick(wxCommandEvent&) {
    Hide();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = guikit::translatedText("Select file").utf8_string();
    request.filter = "XML files (*.xml) |*.xml";
    request.parent = libacro::createHiddenParentFrame();
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    if (answer.accepted && !answer.paths.empty())
        importPointsFile(wxString::FromUTF8(answer.paths.front()));
    // Reached after Cancel and after a rejected file as well, so the frame hidden above always
    // comes back unless something throws.
    libacro::showOnScreen(this);
}

void RegistrationPointsDialog::importPointsFile(const wxString& path) {
    // The test ignores case, so "points.Xml" is read, while "points.txt" is skipped without a
    // message.
    if (wxFileName(path).GetExt().Upper() != "XML")
        return;
    const toolkit::String file(path.utf8_str().data());
    // A file that is no XML document at all is a reading error, told apart
    // from a well-formed set whose content is wrong (its own error text).
    TiXmlDocument probe;
    if (!toolkit::TiXmlLoad::fromFile(probe, file, TIXML_ENCODING_UTF8) || !probe.RootElement()) {
        showPointsBox(this, "Error", guikit::translatedText(kXmlParseError), platform::BoxIcon::Warning);
        return;
    }
    geokit::GeoRegConfig config;
    try {
        config.read(file);
    } catch (const std::exception&) {
        showPointsBox(this, "Error", guikit::translatedText(kXmlParseError), platform::BoxIcon::Warning);
        return;
    }
    // Nothing of the window has changed up to this point, so a file rejected by one of these
    // checks leaves the earlier points, axis names and scales in place.
    if (!config.errorText().isEmpty()) {
        showPointsBox(this, "Error", wxString::FromUTF8(config.errorText().c_str()), platform::BoxIcon::Warning);
        return;
    }
    list_->DeleteAllItems();
    yanal::Polygon page;
    yanal::Polygon world;
    // The page side takes x, y and z, the world side east, north and elevation, the same pairing
    // that fillWizardRegistration writes.
    for (const geokit::GeoRegConfig::RegCoord* point : config.points()) {
        page.add(yanal::Point(point->x, point->y, point->z));
        world.add(yanal::Point(point->east, point->north, point->elevation));
    }
    // The kind of coordinates comes from the registration system this window already holds, not
    // from the file.
    setPoints(page, world);
    axisX_ = wxString::FromUTF8(config.axisX().c_str());
    axisY_ = wxString::FromUTF8(config.axisY().c_str());
    axisZ_ = wxString::FromUTF8(config.axisZ().c_str());
    elevationUnit_ = wxString::FromUTF8(config.elevationUnit().c_str());
    scaleX_ = config.scaleX();
    scaleY_ = config.scaleY();
    scaleZ_ = config.scaleZ();
}

void RegistrationPointsDialog::OnOkButtonClick(wxCommandEvent&) {
    erasePointsMarker();
    // Edits made since the last setPoints live only in rows_, so the polygons must be rebuilt
    // before the owner is told.
    buildPolygons(pagePolygon_, worldPolygon_);
    pointMarkerState().shown = false;
    result_ = kRegistrationPointsOk;
    // The owner is told last, once the result and the polygons are in place for it to read.
    if (owner_)
        owner_->onRegistrationPointsClosed();
}

// The polygons are not rebuilt, so they still hold what the last setPoints stored, without the
// later edits to the rows.
void RegistrationPointsDialog::OnCancelButtonClick(wxCommandEvent&) {
    pointMarkerState().shown = false;
    erasePointsMarker();
    result_ = kRegistrationPointsCancel;
    if (owner_)
        owner_->onRegistrationPointsClosed();
}

void RegistrationPointsDialog::OnInitDialog(wxInitDialogEvent&) { Refresh(true); }

} // namespace vantorel::georeg
