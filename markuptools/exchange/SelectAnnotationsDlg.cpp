/*
 * Runs a modal dialog in which the user picks the annotation types a command works on and the
 * coordinate system, WGS 84 or the map frame's own. run stores its two flags and calls
 * refreshControls, which fits the controls to them, to the saved export preferences and to the
 * command's types; setOptions therefore has to come before run. The handlers share useWgs84_, the
 * last coordinate choice that was accepted. The types reach the command when onOK accepts, whereas
 * a new map frame or filter changes the command at once.
 */
#include "markuptools/exchange/SelectAnnotationsDlg.h"

#include "guikit/DefaultButton.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "viewtools/AnnotHighlighter.h"
#include "viewtools/MapframeSelect.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using vantorel::orvanta::PinloreFiltering::PinloreFilter;
using vantorel::orvanta::PinloreFiltering::PinloreFilterFactory;
using vantorel::orvanta::PinloreFiltering::PinloreFilterSettings;

namespace {

// Counted up from wxID_HIGHEST so that they cannot clash with stock ids such as wxID_OK, which
// this dialog handles through the same button event.
constexpr int kSelAllAnnotationsId = wxID_HIGHEST + 1141;
constexpr int kSelMapframeButtonId = wxID_HIGHEST + 1142;
constexpr int kSelOptionsButtonId = wxID_HIGHEST + 1143;
constexpr int kSelModifyFilterId = wxID_HIGHEST + 1144;

// KVX_LAST_EXPORT values.
constexpr int32_t kSelExportKml = 0;
constexpr int32_t kSelExportShapefiles = 1;
// The TWX_EXP_OPTS bit of a collaboration file that also carries KML.
constexpr int32_t kSelKmlCopyBit = 1;

vantorel::plugin::UserPreferences& selPreferences() { return vantorel::plugin::UserPreferences::instance(); }

// Read from the preferences at each call and not kept, so a change made while the options callback
// runs counts in the refresh after it.
bool lastExportIsKml() { return selPreferences().kvxLastExport == kSelExportKml; }
bool lastExportIsShapefiles() { return selPreferences().kvxLastExport == kSelExportShapefiles; }
// Tests one bit and ignores the others: options of 3 give true, options of 2 give false.
bool packageCarriesKml() { return (selPreferences().twxExpOpts & kSelKmlCopyBit) != 0; }

vantorel::acrokit::PdflGeoPage* selFrontPage() {
    return vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
}

// The command's filter starts from what the front document's filter shows.
void seedFromDocumentFilter(PinloreFilter& filter) {
    const host::PDPage page = vantorel::libacro::activePDPage();
    if (!page)
        return;
    // Without a controller for the document the command's filter keeps the settings it already
    // has.
    if (auto* controller = PinloreFilterFactory::instance().controllerFor(host::pdPageDoc(page)))
        filter.setSettings(controller->getSettings());
}

} // namespace

wxBEGIN_EVENT_TABLE(SelectAnnotationsDlg, wxDialog)
    EVT_CHECKBOX(kSelAllAnnotationsId, SelectAnnotationsDlg::onAllAnnotations)
wxEND_EVENT_TABLE()

SelectAnnotationsDlg::SelectAnnotationsDlg(SelectAnnotationsInterface& command, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Select Annotation Types")), command_(command) {
    // The controls have to exist first, since connectButtons passes the OK button on as the
    // default button.
    buildControls();
    connectButtons();
    seedFromDocumentFilter(command_.filter());
}

SelectAnnotationsDlg::~SelectAnnotationsDlg() { mapframeDrawing_.reset(); }

void SelectAnnotationsDlg::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Types"));
    controls_.typesBox = types->GetStaticBox();
    controls_.pinlores = new wxCheckBox(controls_.typesBox, wxID_ANY, wxGetTranslation("Pinlores"));
    controls_.allAnnotations =
        new wxCheckBox(controls_.typesBox, kSelAllAnnotationsId, wxGetTranslation("All Annotations"));
    types->Add(controls_.pinlores, 0, wxALL, 4);
    types->Add(controls_.allAnnotations, 0, wxALL, 4);
    top->Add(types, 0, wxEXPAND | wxALL, 6);

    auto* coordinates = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Coordinate System"));
    controls_.coordinateBox = coordinates->GetStaticBox();
    // wxRB_GROUP opens a new radio group and the next radio button, created without it, joins that
    // group, so selecting one clears the other.
    controls_.wgs84 = new wxRadioButton(controls_.coordinateBox, wxID_ANY, wxGetTranslation("WGS 84"),
                                        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    controls_.mapframe = new wxRadioButton(controls_.coordinateBox, wxID_ANY, wxGetTranslation("Map Frame"));
    controls_.warning =
        new wxStaticText(controls_.coordinateBox, wxID_ANY, wxGetTranslation("This is disabled due to KML export."));
    // Hidden before the sizer is fitted, so the first layout keeps no room for it.
    controls_.warning->Hide();
    coordinates->Add(controls_.wgs84, 0, wxALL, 4);
    coordinates->Add(controls_.mapframe, 0, wxALL, 4);
    coordinates->Add(controls_.warning, 0, wxALL, 4);
    top->Add(coordinates, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    // Hidden buttons leave the row; with none shown it takes no room.
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    controls_.selectMapframe = new wxButton(this, kSelMapframeButtonId, wxGetTranslation("Select Map Frame"));
    controls_.options = new wxButton(this, kSelOptionsButtonId, wxGetTranslation("Options"));
    middle->Add(controls_.selectMapframe, 1, wxALL, 4);
    middle->Add(controls_.options, 1, wxALL, 4);
    top->Add(middle, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 2);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    controls_.ok = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
    controls_.modifyFilter = new wxButton(this, kSelModifyFilterId, wxGetTranslation("Modify Filter"));
    controls_.cancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
    bottom->Add(controls_.ok, 0, wxALL, 4);
    bottom->Add(controls_.modifyFilter, 0, wxALL, 4);
    bottom->Add(controls_.cancel, 0, wxALL, 4);
    top->Add(bottom, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);

    SetSizerAndFit(top);
}

void SelectAnnotationsDlg::connectButtons() {
    Bind(wxEVT_BUTTON, &SelectAnnotationsDlg::onSelectMapframe, this, kSelMapframeButtonId);
    Bind(wxEVT_BUTTON, &SelectAnnotationsDlg::onOptions, this, kSelOptionsButtonId);
    // The handlers for OK and Cancel do not skip the event, so wxDialog's own closing code does
    // not run after them. That is what lets onOK refuse and keep the dialog open.
    Bind(wxEVT_BUTTON, &SelectAnnotationsDlg::onOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &SelectAnnotationsDlg::onModifyFilter, this, kSelModifyFilterId);
    Bind(wxEVT_BUTTON, &SelectAnnotationsDlg::onCancel, this, wxID_CANCEL);
    // Return answers OK, also from the type check boxes.
    vantorel::guikit::useDefaultButton(*this, controls_.ok);
}

// The context is handed back to the callback untouched, so it has to stay valid for as long as the
// Options button can be pressed. A null callback makes that button do nothing.
void SelectAnnotationsDlg::setOptions(bool show, OptionsProc proc, void* context) {
    showOptions_ = show;
    optionsProc_ = proc;
    optionsContext_ = context;
}

// Any modal result other than wxID_CANCEL counts as accepted.
bool SelectAnnotationsDlg::run(bool showCoordinateChoice, bool useWgs84) {
    showCoordinateChoice_ = showCoordinateChoice;
    useWgs84_ = useWgs84;
    refreshControls();
    Fit();
    return vantorel::libacro::runModalDialog(this) != wxID_CANCEL;
}

void SelectAnnotationsDlg::setRadios(bool wgs84, bool enabled) {
    controls_.wgs84->SetValue(wgs84);
    controls_.mapframe->SetValue(!wgs84);
    controls_.wgs84->Enable(enabled);
    controls_.mapframe->Enable(enabled);
}

// Also called by onOptions and onOK. It reloads both type check boxes from the command, which
// still holds the old types until OK, so those callers save the boxes first and put them back
// afterwards.
void SelectAnnotationsDlg::refreshControls() {
    if (!showCoordinateChoice_) {
        controls_.coordinateBox->Hide();
        controls_.wgs84->Hide();
        controls_.mapframe->Hide();
        controls_.selectMapframe->Hide();
    }
    controls_.options->Show(showOptions_);

    const bool kml = lastExportIsKml();
    // With WGS 84 wanted, a KML export forces that radio and locks both. Otherwise the radios
    // follow useWgs84_, except when it is true and the map frame radio is already selected: for a
    // shapefile export both conditions are then false, and the user's selection stays.
    if (useWgs84_ && kml) {
        setRadios(true, false);
        controls_.warning->Show();
    } else if (!useWgs84_ || !controls_.mapframe->GetValue()) {
        setRadios(useWgs84_, true);
        controls_.warning->Hide();
    }
    // Has to follow the block above, because it overrides a WGS 84 radio just set there. KML is
    // left out here; a missing transformation is then caught by refusesWgs84 when the user
    // confirms.
    if (!kml && !mapframeHasWgs84Shift()) {
        controls_.wgs84->SetValue(false);
        controls_.wgs84->Enable(false);
        controls_.mapframe->SetValue(true);
    }

    bool pinlores = false, second = false, all = false;
    command_.getTypes(pinlores, second, all);
    controls_.pinlores->SetValue(pinlores);
    controls_.allAnnotations->SetValue(all);
    // "Modify Filter" acts on markups only.
    controls_.modifyFilter->Enable(!all);
    Layout();
    Fit();
}

// Without a front page the answer is false, the same as for a map frame that has no
// transformation.
bool SelectAnnotationsDlg::mapframeHasWgs84Shift() const {
    const vantorel::acrokit::PdflGeoPage* page = selFrontPage();
    if (!page)
        return false;
    return page->mapframe(static_cast<uint32_t>(command_.mapframe())).coordSys().hasWgs84Shift();
}

// Shapefile exports are exempt: with no transformation, wanting WGS 84 is refused for KML but
// accepted for shapefiles.
bool SelectAnnotationsDlg::refusesWgs84(bool wantWgs84) const {
    return wantWgs84 && !mapframeHasWgs84Shift() && !lastExportIsShapefiles();
}

void SelectAnnotationsDlg::showKmlError() {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Error").utf8_string();
    request.text = wxGetTranslation("The application is unable to generate a KML file because there is no WGS84 "
                                    "transformation from the map coordinate system.")
                       .utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    request.parent = this;
    vantorel::libacro::runModalMessageBox(request);
}

// The 3-D test comes before the show flag, so a 3-D index neither draws nor removes an outline.
// Going from a 2-D frame to a 3-D one, the first call removes the old outline and the second draws
// nothing.
void SelectAnnotationsDlg::highlightMapframe(int index, bool show) {
    const vantorel::acrokit::PdflGeoPage* page = selFrontPage();
    // A 3-D map frame has no outline of its own on the page.
    if (page && page->mapframe(static_cast<uint32_t>(index)).is3D())
        return;
    if (!show) {
        mapframeDrawing_.reset();
        return;
    }
    if (!page)
        return;
    const vantorel::geokit::Mapframe& frame = page->mapframe(static_cast<uint32_t>(index));
    // Created at the first outline and reused until a hide call or the destructor drops it.
    if (!mapframeDrawing_)
        mapframeDrawing_ = std::make_shared<vantorel::viewtools::AnnotHighlighter>(true);
    mapframeDrawing_->setPolygon(-1, frame.outline());
}

// Keeps the filter button in step with the box between refreshes; the command itself is not
// touched.
void SelectAnnotationsDlg::onAllAnnotations(wxCommandEvent&) {
    controls_.modifyFilter->Enable(!controls_.allAnnotations->GetValue());
}

void SelectAnnotationsDlg::onSelectMapframe(wxCommandEvent&) {
    const int previous = command_.mapframe();
    // The old outline goes away while the selector is open and comes back below if nothing is
    // chosen.
    highlightMapframe(previous, false);
    std::unique_ptr<wxWindow> parent(vantorel::libacro::createAcrobatParentWindow());
    int chosen = -1;
    {
        // The selector lives on the stack and may be a child of the temporary parent, so it has to
        // be destroyed before that window; the index is read while its panel still exists.
        vantorel::viewtools::MapframeSelectDialog selector(parent ? parent.get() : this, wxDefaultPosition,
                                                           wxDefaultSize);
        if (vantorel::libacro::runModalDialog(&selector) == wxID_OK)
            chosen = selector.panel()->selectedIndex();
    }
    if (chosen >= 0) {
        highlightMapframe(chosen, true);
        // The radios are not refreshed here; onOK and onOptions test the new frame's
        // transformation.
        command_.setMapframe(chosen);
    } else {
        highlightMapframe(previous, true);
    }
}

void SelectAnnotationsDlg::onOptions(wxCommandEvent&) {
    if (!optionsProc_)
        return;
    const bool pinlores = controls_.pinlores->GetValue();
    const bool all = controls_.allAnnotations->GetValue();
    optionsProc_(GetHandle(), optionsContext_);

    const bool wgs84Chosen = controls_.wgs84->GetValue();
    // A package that carries KML needs WGS 84 even with the map frame radio selected. If no
    // transformation exists, the error appears and useWgs84_ keeps its earlier value; otherwise it
    // takes the radio's value, not this combined one.
    const bool wantWgs84 = lastExportIsShapefiles() ? wgs84Chosen : (wgs84Chosen || packageCarriesKml());
    if (refusesWgs84(wantWgs84))
        showKmlError();
    else
        useWgs84_ = wgs84Chosen;

    refreshControls();
    controls_.pinlores->SetValue(pinlores);
    controls_.allAnnotations->SetValue(all);
    controls_.modifyFilter->Enable(!all);
}

void SelectAnnotationsDlg::onOK(wxCommandEvent&) {
    // With the coordinate choice hidden nothing is refused, whatever the package options say.
    const bool wantWgs84 = controls_.wgs84->IsShown() && (controls_.wgs84->GetValue() || packageCarriesKml());
    if (refusesWgs84(wantWgs84)) {
        // The user's type choice stays as it was; only the radios are set
        // back to what the map frame allows.
        const bool pinlores = controls_.pinlores->GetValue();
        const bool all = controls_.allAnnotations->GetValue();
        refreshControls();
        controls_.pinlores->SetValue(pinlores);
        controls_.allAnnotations->SetValue(all);
        controls_.modifyFilter->Enable(!all);
        showKmlError();
        // Returns without EndModal, so the dialog stays open for another choice.
        return;
    }
    useWgs84_ = controls_.wgs84->GetValue();
    // The middle type has no control here and is written as false.
    command_.setTypes(controls_.pinlores->GetValue(), false, controls_.allAnnotations->GetValue());
    EndModal(wxID_OK);
}

// The command's types stay as they were, but a map frame or filter changed meanwhile is not put
// back.
void SelectAnnotationsDlg::onCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// Edits the command's own filter in place, then resets the type boxes to match the result.
void SelectAnnotationsDlg::onModifyFilter(wxCommandEvent&) {
    PinloreFilter& filter = command_.filter();
    filter.showDialog();
    const PinloreFilterSettings settings = filter.getSettings();
    // Nobody checked: the filter hides every markup, so no markup is left
    // to work on.
    const bool nobody = settings.hideAll;
    controls_.pinlores->Enable(!nobody);
    controls_.allAnnotations->Enable(!nobody);
    controls_.pinlores->SetValue(!nobody);
    controls_.allAnnotations->SetValue(false);
    // SetValue sends no check box event, so onAllAnnotations does not run and the button is
    // enabled here. It stays enabled even when everything is hidden, as the filter is then the way
    // to get the type boxes back.
    controls_.modifyFilter->Enable(true);
}
