#include "viewtools/FeatureSelectionTool.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "toolkit/logging/Logger.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/GeoTool.h"
#include "viewtools/GeoToolCursors.h"
#include "viewtools/IdentifyWindow.h"
#include "viewtools/MeasureMode.h"

namespace vantorel::viewtools {

namespace opencartelle = orvanta::opencartelle;

namespace {

// The tolerance of a click, in device pixels to the right of the point.
constexpr int kFeatureClickTolerance = 5;

const char* const kFeatureToolLogger = "vantorel::viewtools::FeatureSelectionTool";

host::Atom featureToolType() { return host::atomFromString(kFeatureSelectionToolType); }

bool featureToolIsActive() {
    const host::AVTool active = host::avAppGetActiveTool();
    return active && host::avToolType(active) == featureToolType();
}

yanal::Point devicePointOnPage(host::AVPageView view, int x, int y) {
    const host::FixedPoint point = host::avPageViewDevicePointToPage(view, host::AVDevPoint{x, y});
    return yanal::Point(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
}

host::PDDoc frontPDDoc() {
    const host::AVDoc front = host::avAppGetActiveDoc();
    return front ? host::avDocGetPDDoc(front) : host::PDDoc();
}

// The front document's feature record, loaded when it lists no layer yet;
// null without a front geo document.
acrokit::FeatureIndex* frontFeatureIndex() {
    const host::PDDoc front = frontPDDoc();
    if (!front)
        return nullptr;
    acrokit::PdflGeoDoc* geoDoc = libacro::AVDocManager::instance().geoDocFor(front);
    return geoDoc ? &acrokit::loadedFeatureIndexFor(*geoDoc) : nullptr;
}

// The location mark goes and the whole view is drawn again at once.
void repaintWithoutMark(host::AVPageView view) {
    libacro::eraseLocationMark(view);
    libacro::redrawPageView(view);
}

// The groups become the view's feature selection, on the page it shows,
// with the cursor state of the click. The record belongs to the host
// afterwards (selectFeatures frees it when it cannot take it).
void selectFoundFeatures(host::AVPageView view, const std::vector<acrokit::IdentifyResultGroup>& groups) {
    FeatureSelectionRecord* record = newFeatureSelectionRecord(
        host::avDocGetPDDoc(host::avPageViewGetAVDoc(view)), host::avPageViewGetPageNum(view));
    record->cursor = libacro::sharedCursorLocation();
    record->groups = groups;
    selectFeatures(view, record);
}

// The host's record of the tool: type, cursor and click; the others null.
host::Atom featureToolTypeProc(host::AVTool, void*) { return featureToolType(); }

bool featureToolAdjustCursorProc(host::AVTool, host::AVPageView, int, int, void*) {
    host::avSysSetCursor(geoToolCursor(kFeatureSelectionCursorId));
    return true;
}

bool featureToolClickProc(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t, int, void*) {
    return identifyFeaturesAtPoint(view, x, y);
}

} // namespace

void registerFeatureSelectionTool() {
    host::AVToolProcs procs;
    procs.type = &featureToolTypeProc;
    procs.adjustCursor = &featureToolAdjustCursorProc;
    procs.click = &featureToolClickProc;
    try {
        host::avAppRegisterTool(procs);
    } catch (const host::Error& error) {
        // Start-up goes on without the tool (the Identify button then only
        // opens the window).
        toolkit::Logger::get(kFeatureToolLogger)
            ->error(toolkit::String("The FeatureSelection tool was not registered: ") + toolkit::String(error.what()),
                    toolkit::String("registerFeatureSelectionTool"), __LINE__);
    }
}

bool identifyFeaturesAtPoint(host::AVPageView view, int x, int y) {
    clearFeatureSelection(view);
    const geokit::Mapframe* mapframe = libacro::sharedCursorLocation().mapframe;
    if (!view || !mapframe)
        return false;
    acrokit::FeatureIndex* index = frontFeatureIndex();
    if (!index)
        return false;
    bool found = false;
    try {
        // The page distance of the tolerance, taken along x at the point.
        const yanal::Point page = devicePointOnPage(view, x, y);
        const yanal::Point aside = devicePointOnPage(view, x + kFeatureClickTolerance, y);
        std::vector<acrokit::IdentifyResultGroup> groups;
        index->queryRegion(groups, page.x, page.y, frontPDDoc(), mapframe, page, aside);
        found = !groups.empty();
        if (found)
            repaintWithoutMark(view);
        if (!opencartelle::isIdentifyDialogShown())
            opencartelle::openIdentifyDialog();
        if (found) {
            // Shown before the selection is made, so that a failure there
            // leaves no record holding the page.
            showIdentifyResults(groups);
            selectFoundFeatures(view, groups);
        }
    } catch (const host::Error&) {
        // The click ends here; it counts as handled when features were found.
    }
    return found;
}

void showIdentifyResults(const std::vector<acrokit::IdentifyResultGroup>& groups) {
    opencartelle::OpenCartelleDlg* window = opencartelle::frontIdentifyDialog();
    if (!window)
        return;
    window->clearGrid();
    std::vector<opencartelle::IdentifyGridRow> rows;
    if (!groups.empty()) {
        for (const acrokit::IdentifyFieldValue& field : groups.front().fields)
            rows.emplace_back(wxString::FromUTF8(field.name.c_str()), wxString::FromUTF8(field.value.c_str()));
    }
    acrokit::IdentifyFeatureRef first;
    if (acrokit::FeatureIndex* index = frontFeatureIndex())
        first = index->lastIdentifyRef();
    window->setResults(first.layer ? std::vector<acrokit::IdentifyFeatureRef>{first}
                                   : std::vector<acrokit::IdentifyFeatureRef>{});
    window->setCurrentFeature(first, -1);
    window->showFields(rows);
}

void identifyButtonExecute() {
    if (featureToolIsActive())
        return;
    leaveMeasureModeForTool();
    opencartelle::openIdentifyDialog();
    const host::AVTool tool = host::avAppGetToolByType(featureToolType());
    if (tool)
        host::avAppSetActiveTool(tool, true);
}

void identifyButtonClose() {
    if (opencartelle::OpenCartelleDlg* window = opencartelle::frontIdentifyDialog())
        window->Close();
    if (!featureToolIsActive())
        return;
    // The window's own return to the last tool comes only once wx deletes
    // it; the button shows the tool, so the tool goes now.
    host::AVTool back = host::avAppGetLastActiveTool();
    if (!back || host::avToolType(back) == featureToolType())
        back = host::avAppGetDefaultTool();
    host::avAppSetActiveTool(back, true);
}

// The geo tool's test: a front view the tools may work on whose shown page
// has a map frame.
bool identifyButtonIsEnabled() { return geoToolButtonIsEnabled(); }

bool identifyButtonIsMarked() { return featureToolIsActive(); }

} // namespace vantorel::viewtools
