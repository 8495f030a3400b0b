#include "geo/Wiring.h"

#include "georeg/GeoRegistrationDialog.h"
#include "georeg/PointMarker.h"
#include "georeg/PointSelectTool.h"
#include "georeg/PolygonTool.h"
#include "georeg/RegWiz3dRegistration.h"
#include "georeg/RegistrationPointsDialog.h"
#include "markuptools/exchange/DeleteAnnotations.h"
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/EmailView.h"
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/collaboration/PeerShareCommand.h"
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/filter/PinloreFilter.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"
#include "plugin/menus/HostMenus.h"
#include "toolkit/yanal/Point.h"
#include "twx/TwxDataContainer.h"
#include "viewtools/BearingAndDistanceDialog.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/FeatureSelectionTool.h"
#include "viewtools/GeoInfoMenu.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoTool.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/MapframeManager.h"
#include "viewtools/MeasureMode.h"
#include "viewtools/MeasureWindow.h"
#include "webkit/FormLockClient.h"
#include "webkit/ProtectedMode.h"
#include "webkit/QmzClient.h"
#include "webkit/SaveAsCollaboration.h"
#include "guikit/WxText.h"

#include <wx/app.h>

namespace vantorel::plugin {

namespace {

void wireGeoTool(ShellServices& services) {
    services.registerGeoTool = &viewtools::registerGeoTool;
    services.geoToolExecute = &viewtools::geoToolButtonExecute;
    services.geoToolEnabled = &viewtools::geoToolButtonIsEnabled;
    services.geoToolMarked = &viewtools::geoToolButtonIsMarked;
    services.attachGeoToolInfo = &viewtools::attachGeoToolInfo;
    // A document leaving the cache takes its map frames along: the click
    // locations and a measurement in it forget them.
    services.detachGeoToolInfo = [](geokit::GeoDoc* document) {
        viewtools::detachGeoToolInfo(document);
        viewtools::forgetMeasurementIn(document);
    };
    services.freezeCoordinateDisplay = &viewtools::freezeCoordinateDisplay;
    services.unfreezeCoordinateDisplay = &viewtools::unfreezeCoordinateDisplay;
    services.geoToolClickAtLastPosition = &viewtools::geoToolClickAtLastPosition;
    services.geoToolFollowView = &viewtools::geoToolFollowView;
}

void wireIdentify(ShellServices& services) {
    services.registerFeatureSelectionTool = &viewtools::registerFeatureSelectionTool;
    services.registerFeatureAnnotHandler = &viewtools::registerFeatureAnnotHandler;
    services.identifyExecute = &viewtools::identifyButtonExecute;
    services.identifyEnabled = &viewtools::identifyButtonIsEnabled;
    services.identifyMarked = &viewtools::identifyButtonIsMarked;
}

void wireMapframeManager(ShellServices& services) {
    services.openMapframeManager = &viewtools::openMapframeManager;
    services.mapframeManagerEnabled = &viewtools::mapframeManagerEnabled;
}

void wireGeoLocator(ShellServices& services) {
    services.openGeoLocator = [] { viewtools::openGeoLocator(); };
    services.geoLocatorMarked = &viewtools::geoLocatorButtonIsMarked;
    services.geoLocatorReadout = &viewtools::geoLocatorReadout;
    services.geoLocatorUseReadout = &viewtools::geoLocatorUseReadout;
}

void wireMeasureMode(ShellServices& services) {
    services.measureLength = &viewtools::measureLengthButtonExecute;
    services.measureArea = &viewtools::measureAreaButtonExecute;
    services.measureMarked = &viewtools::geoMeasureButtonIsMarked;
    services.measureLengthMarked = &viewtools::geoMeasureLengthModeIsMarked;
    services.measureAreaMarked = &viewtools::geoMeasureAreaModeIsMarked;
    services.measureRunning = [] { return viewtools::measureState().measuring; };
    services.closeGeoMeasureDialog = [](void* dialog, geokit::GeoDoc* document) {
        viewtools::closeGeoMeasureDialog(static_cast<viewtools::geoMeasureDlg*>(dialog), document);
    };
    services.running3DMeasurement = &viewtools::running3DMeasurement;
    services.geoMeasureRedrawIfActive = &viewtools::geoMeasureRedrawIfActive;
    services.geoMeasureRemovePoints = &viewtools::removeMeasuredVertices;
    services.initMagneticModelPath = &viewtools::initMagneticModelPath;
}

void wireGpsTracking(ShellServices& services) {
    services.gpsTrackExecute = &viewtools::gpsTrackButtonExecute;
    services.gpsEnabled = &viewtools::gpsTrackButtonIsEnabled;
    services.gpsMarked = &viewtools::gpsTrackButtonIsMarked;
    services.toggleGpsFlag = &viewtools::toggleGpsFlag;
    services.attachTrackDock = &viewtools::attachTrackDock;
    services.detachTrackDock = &viewtools::detachTrackDock;
    services.stopGpsTracking = &viewtools::stopGpsTracking;
}

void wireGeoInfoMenu(ShellServices& services) {
    services.removeDocumentScriptMenuItems = &viewtools::removeDocumentScriptMenuItems;
}

// The display takes the 3-D view's model point as the point measured to and
// its second point as the one measured from.
void wireBearingDisplay(ShellServices& services) {
    services.makeBearingDisplay = [](wxWindow* parent) -> wxWindow* {
        if (!wxTheApp)
            return nullptr;
        return new viewtools::BearingAndDistanceDialog(parent);
    };
    services.updateBearingDisplay = [](wxWindow* display, const geokit::Mapframe* mapframe,
                                       const yanal::Point& model, const yanal::Point& second, bool found) {
        if (auto* bearing = dynamic_cast<viewtools::BearingAndDistanceDialog*>(display))
            bearing->update(mapframe, model, second, found);
    };
}

// The markup filter: the factory made while the shell registers its
// notifications, the front document's dialog, and the current user admitted
// again after a markup was placed or changed.
void wireMarkupFilter(ShellServices& services) {
    using orvanta::PinloreFiltering::PinloreFilterFactory;
    services.makeMarkupFilterFactory = [] { PinloreFilterFactory::instance(); };
    services.openMarkupFilter = [](host::PDDoc document) {
        if (auto* controller = PinloreFilterFactory::instance().controllerFor(document))
            controller->showDialog();
    };
    services.showCurrentUserMarkups = [](host::PDPage page) {
        if (auto* controller = PinloreFilterFactory::instance().controllerFor(host::pdPageDoc(page)))
            controller->includeCurrentUser();
    };
}

// The import command, made for one run: selector 16 and the opening of a
// package document pass a path, an empty one lets the user choose files.
void wireMarkupImport(ShellServices& services) {
    services.importAnnotations = [](const toolkit::String& path) {
        markuptools::ImportAnnotations command;
        command.runImport(path);
    };
}

// The inbox indicator's press opens the received-packages dialog.
void wireReceivedPackages(ShellServices& services) {
    services.showReceivedPackages = &markuptools::showReceivedPackagesDialog;
    services.closeReceivedPackageWindows = &markuptools::closeReceivedPackageWindows;
}

// The share command of selector 38 runs only while the mail manager exists.
void wirePeerShare(ShellServices& services) {
    services.shareWithPeers = [] {
        if (markuptools::EMailManager* manager = markuptools::mailManager())
            markuptools::shareWithPeers(*manager);
    };
}

// The delete command of selector 18, and the page it works on kept from the
// shell's own removal handling meanwhile.
void wireDeleteCommand(ShellServices& services) {
    services.runDeleteAnnotations = &markuptools::runDeleteAnnotations;
    services.pageInDeleteCommand = &markuptools::pageInDeleteCommand;
}

// The export command, made for one run: selector 17 passes an empty path
// (the user chooses the file), a package document's re-save its archive.
void wireMarkupExport(ShellServices& services) {
    services.exportAnnotations = [](host::PDPage page, const toolkit::String& target) {
        markuptools::ExportAnnotations command(page);
        command.runExport(target);
    };
}

// The collaboration-manager client is built on the first call that needs
// it; stopping at unload leaves a client that was never built alone.
void wireQmzClient(ShellServices& services) {
    using qmzkit::QmzClient;
    services.qmzClientRunning = [] { return QmzClient::instance().running(); };
    services.favoriteForms = [](toolkit::StringVec& forms) { return QmzClient::instance().favoriteForms(forms); };
    services.qmzInstallFolder = &QmzClient::installFolder;
    services.qmzLaunch = [] { return QmzClient::instance().launch(); };
    services.unlockForm = [](const toolkit::String& schemaId) { QmzClient::instance().unlockForm(schemaId); };
    services.stopQmzClient = [] {
        if (QmzClient* client = QmzClient::existing())
            client->stop();
    };
}

// The mail manager lives from initialisation to unload; the shell shows
// what its start throws.
void wireMailManager(ShellServices& services) {
    services.startMailManager = [](const toolkit::Config& collaboration) {
        markuptools::startMailManager(collaboration);
    };
    // The received packages' windows close at unload through their own slot,
    // also when no manager ran.
    services.stopMailManager = [] { markuptools::stopMailManager(); };
}

// The form locks follow the documents from the first will-open notice on;
// the Save As item joins the host's menus at start-up.
void wireCollaborationFiles(ShellServices& services) {
    services.makeFormLockClient = [] { webkit::Client::instance(); };
    services.readerProtectedMode = &webkit::queryReaderProtectedMode;
    services.saveAsCollaborationFile = [] { webkit::onSaveAsCollaborationFile(); };
    services.addSaveAsCollaborationItem = [] {
        webkit::SaveAsMenuLocator locator(host::avAppGetMenubar());
        locator.addItem(guikit::translatedText("Vanto&rel Collaboration File"));
    };
}

// The measure mode's last vertex and rubber-band end while it is on and
// has a vertex.
bool measureDrawPoints(int& lastH, int& lastV, int& movingH, int& movingV) {
    const viewtools::MeasureState& state = viewtools::measureState();
    if (!state.hooksInstalled || state.count < 1 || state.count >= viewtools::kMeasureCapacity)
        return false;
    const host::FixedPoint& last = state.pagePoints[static_cast<std::size_t>(state.count - 1)];
    const host::FixedPoint& moving = state.pagePoints[static_cast<std::size_t>(state.count)];
    lastH = last.h;
    lastV = last.v;
    movingH = moving.h;
    movingV = moving.v;
    return true;
}

// The georegistration tools join the shell's tool registrations; the
// rubber band's points come from whichever drawing tool is on, the polygon
// tool or the measure mode.
void wireGeoRegistration(ShellServices& services) {
    services.registerGeoRegistrationTools = [] {
        georeg::registerPolygonTool();
        georeg::registerPointSelectTool();
        // The map-frame selector's New and Modify open the georegistration window.
        georeg::installGeoRegistrationWindowFactory();
    };
    // The registration points window's 3-D Add runs the 3-D wizard.
    georeg::RegistrationPointsDialog::setWizard3dRunner(&georeg::runRegWiz3dForPoints);
    // The shell draws the location mark at the marked registration point
    // when it redraws a view of its document, and the marker then covers
    // what was drawn there, so that its next erase cleans it.
    services.pointSelectLocation = &georeg::markedPointIn;
    services.drawRegistrationPointMarker = &georeg::trackRedrawnMarker;
    services.drawPointList = [](int& lastH, int& lastV, int& movingH, int& movingV) {
        if (georeg::polygonToolIsActive())
            return georeg::polygonToolDrawPoints(lastH, lastV, movingH, movingV);
        return measureDrawPoints(lastH, lastV, movingH, movingV);
    };
}

} // namespace

// The markup editor kept under "__gme_key": its host hooks, and what the
// shell does with it when the annotation leaves, the page view is drawn, the
// locator changes a preference or the document leaves the cache.
void wireMarkupEditor(ShellServices& services) {
    using markuptools::PinloreEditor;
    services.registerMarkupEditorHooks = &PinloreEditor::registerHostHooks;
    services.unregisterMarkupEditorHooks = &PinloreEditor::unregisterHostHooks;
    services.hideMarkupEditor = [](void* editor) { static_cast<PinloreEditor*>(editor)->Hide(); };
    services.invalidateEditorHighlight = [](void* editor, host::AVPageView view) {
        static_cast<PinloreEditor*>(editor)->drawHighlight(view);
    };
    services.markupEditorPreferencesChanged = [](void* editor) {
        static_cast<PinloreEditor*>(editor)->update(&UserPreferences::instance(), nullptr);
    };
    services.closeMarkupEditor = [](void* editor) { PinloreEditor::closeEditor(static_cast<PinloreEditor*>(editor)); };
}

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
    services.propertiesDialog = &showFilePropertiesDialog;
    wireGeoTool(services);
    wireGeoLocator(services);
    wireIdentify(services);
    wireMapframeManager(services);
    wireBearingDisplay(services);
    wireMeasureMode(services);
    wireGeoRegistration(services);
    wireGeoInfoMenu(services);
    wireGpsTracking(services);
    wireMarkupFilter(services);
    wireMarkupEditor(services);
    wireMarkupImport(services);
    wireReceivedPackages(services);
    wirePeerShare(services);
    wireDeleteCommand(services);
    wireMarkupExport(services);
    // Every copy of markups with their forms asks the user about a form that
    // differs from the local one of the same id.
    twx::setFormNameConflictResolver(&twx::askFormNameConflict);
    wireQmzClient(services);
    wireCollaborationFiles(services);
    wireMailManager(services);
}

} // namespace vantorel::plugin
