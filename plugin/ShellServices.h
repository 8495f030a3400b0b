#pragma once
// The services the shell calls in the tool libraries built on top of it
// (collaboration, viewing, markup and georegistration tools). Those libraries
// depend on the shell, never the reverse, so each call is a slot of one
// process-wide table. Each tool library fills its own slots (its
// ServiceWiring.h); the geo module's wiring calls them all. An empty slot
// does nothing and answers false (or null).
//
// Contract: fill the slots before any thread calls them (at start-up, or at
// the top of a test) and clear them only when no call can be running; the
// table itself takes no lock. The callers below never throw on an empty slot.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "toolkit/StringVec.h"

#include <functional>
#include <string>

class wxWindow;

namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}

namespace yanal {
struct Point;
}
namespace vantorel::toolkit {
class Config;
}

namespace vantorel::plugin {

class CoordinateReadout;

struct ShellServices {
    // The collaboration-manager client: whether the manager answered as
    // running at the client's last poll.
    std::function<bool()> qmzClientRunning;
    // The names of the favourite forms the running manager reports, appended
    // to the vector; false when the manager gave no answer.
    std::function<bool(toolkit::StringVec&)> favoriteForms;

    // The map viewing tools behind the product's menu items and tool buttons:
    // what choosing them runs, and whether they are enabled or marked now.
    std::function<void()> geoToolExecute;
    std::function<bool()> geoToolEnabled;
    std::function<bool()> geoToolMarked;
    std::function<void()> openGeoLocator;
    std::function<bool()> geoLocatorMarked;
    std::function<void()> identifyExecute;
    std::function<bool()> identifyEnabled;
    std::function<bool()> identifyMarked;
    // The map-frame manager over the front page (georegistration starts
    // there), and whether the front document has a page view for it.
    std::function<void()> openMapframeManager;
    std::function<bool()> mapframeManagerEnabled;
    std::function<void()> measureLength;
    std::function<void()> measureArea;
    std::function<bool()> measureMarked;
    std::function<bool()> measureLengthMarked;
    std::function<bool()> measureAreaMarked;
    // A second press of the GeoLocator, Identify and GeoMeasure buttons while
    // they are marked: the front document's locate, Identify or measure
    // window closes (Identify's tool gives way to the one before it, the
    // measure mode ends).
    std::function<void()> closeGeoLocator;
    std::function<void()> closeIdentify;
    std::function<void()> closeMeasure;
    // The person chose a tool in the viewer (notify::ToolChosen): a mode
    // that takes the page view's events without a host tool of its own (the
    // measure mode) ends.
    std::function<void()> toolChosen;
    std::function<void()> gpsTrackExecute;
    std::function<bool()> gpsEnabled;
    std::function<bool()> gpsMarked;
    std::function<void()> toggleGpsFlag;
    // Dialogs reached from the product's menus and toolbar.
    std::function<void()> preferencesDialog;
    std::function<void()> propertiesDialog;
    // The drawing tools' last fixed point and the moving point (16.16 page
    // values), for the rubber band (libacro/XorDrawing.h).
    std::function<bool(int& lastH, int& lastV, int& movingH, int& movingV)> drawPointList;
    // Per-document tool state, made when a geo document is cached and
    // removed when it leaves the cache (the geo tool and GPS track records).
    std::function<void(geokit::GeoDoc*)> attachGeoToolInfo;
    std::function<void(geokit::GeoDoc*)> detachGeoToolInfo;
    std::function<void(geokit::GeoDoc*)> attachTrackDock;
    std::function<void(geokit::GeoDoc*)> detachTrackDock;
    // The coordinate displays of the document stop or resume following the cursor.
    std::function<void(geokit::GeoDoc*)> freezeCoordinateDisplay;
    std::function<void(geokit::GeoDoc*)> unfreezeCoordinateDisplay;
    // Closes the measure window kept under "geomeasure_dialog" for the document.
    std::function<void(void* dialog, geokit::GeoDoc*)> closeGeoMeasureDialog;
    // The markup editor kept under "__gme_key": detached from the document manager, closed and destroyed.
    std::function<void(void* editor)> closeMarkupEditor;
    // The markup import command run on a TWX file.
    std::function<void(const toolkit::String& twxPath)> importAnnotations;
    // The markup export command for the page, writing the package archive at the path.
    std::function<void(host::PDPage page, const toolkit::String& archivePath)> exportAnnotations;
    // Saves the document's markups as a collaboration file chosen in a file dialog.
    std::function<void()> saveAsCollaborationFile;
    // A markup was placed or changed on the page: its filter shows the current user again.
    std::function<void(host::PDPage page)> showCurrentUserMarkups;
    // The markup filter factory, made once; it attaches itself to the hub.
    std::function<void()> makeMarkupFilterFactory;
    // The collaboration manager's form-lock client, made once.
    std::function<void()> makeFormLockClient;
    // GPS tracking stops (the track state's page is closing).
    std::function<void()> stopGpsTracking;
    std::function<bool()> measureRunning;  // a measurement is running
    // The document's script menu items leave.
    std::function<void(geokit::GeoDoc*)> removeDocumentScriptMenuItems;
    // The markup editor's page-view click procedure and annotation-changed
    // notification (for the owner, the plug-in): registered once the host has started every plug-in,
    // removed at unload.
    std::function<void(host::ExtensionId owner)> registerMarkupEditorHooks;
    std::function<void()> unregisterMarkupEditorHooks;
    // The markup editor under "__gme_key" is hidden.
    std::function<void(void* editor)> hideMarkupEditor;
    // The markup editor under "__gme_key" takes up the user preferences anew,
    // as when they notify it (a mini display's system changed).
    std::function<void(void* editor)> markupEditorPreferencesChanged;
    // The markup editor's highlight is redrawn in the view.
    std::function<void(void* editor, host::AVPageView view)> invalidateEditorHighlight;
    // The delete-markups command works on the page.
    std::function<bool(host::PDPage page)> pageInDeleteCommand;
    // The running collaboration manager unlocks the form.
    std::function<void(const toolkit::String& schemaId)> unlockForm;
    // The point-select tool's shown point in the document.
    std::function<bool(host::PDDoc doc, host::FixedPoint& point)> pointSelectLocation;
    // The picked registration point's square, when shown in the view's document.
    std::function<void(host::AVPageView view)> drawRegistrationPointMarker;

    // The exported table's calls into the tools: the measure mode's 3-D
    // measurement (whether one runs, with its 3-D annotation's name and the
    // measured document's page view), its redraw and its point removal
    // (mode 1 the last point, 2 all).
    std::function<bool(std::string& annotName, host::AVPageView& view)> running3DMeasurement;
    std::function<bool(const std::string& annotName)> geoMeasureRedrawIfActive;
    std::function<bool(host::AVPageView view, int mode)> geoMeasureRemovePoints;
    // The geo tool's click at its last located position in the view's 3-D map frame.
    std::function<bool(host::AVDoc view, const std::string& mapframeId)> geoToolClickAtLastPosition;
    // The delete-annotations command for the front document.
    std::function<void()> runDeleteAnnotations;
    // Whether the page carries markup annotations of the product.
    std::function<bool(host::PDPage page)> pageHasMarkupAnnots;
    // Opens the markup filter window of the document (nothing without a controller).
    std::function<void(host::PDDoc document)> openMarkupFilter;
    // Starts the share command of the collaboration mail manager (empty while there is none).
    std::function<void()> shareWithPeers;
    // Makes the received-packages dialog of the collaboration tools on first use (under the active document window), then shows and focuses it.
    std::function<void()> showReceivedPackages;
    // The received-packages dialog and popup go (the plug-in unloads).
    std::function<void()> closeReceivedPackageWindows;
    // The collaboration-manager client: the program's install folder (empty
    // when not installed), starting it, and whether the host reader runs in
    // protected mode.
    std::function<toolkit::String()> qmzInstallFolder;
    std::function<bool()> qmzLaunch;
    std::function<bool()> readerProtectedMode;

    // The collaboration mail manager (inbox watcher, peer server): made from
    // the "Collaboration" configuration at initialisation, where it may throw
    // common::AdHocException, and deleted at unload when it was made.
    std::function<void(const toolkit::Config& collaboration)> startMailManager;
    std::function<void()> stopMailManager;
    // Unload: the collaboration-manager client, when it was built, stops its
    // polling thread and waits for it, so the thread never outlives the module.
    std::function<void()> stopQmzClient;

    // Adds the "Save as" item for collaboration files to the host's menus,
    // once at start-up, after the shell's own menus are installed.
    std::function<void()> addSaveAsCollaborationItem;
    // Registers the map viewing tools' host tools at start-up, after the
    // menus (the geo tool).
    std::function<void()> registerGeoTool;
    // Then the FeatureSelection tool, and the selection server of the
    // features it and the Identify window select.
    std::function<void()> registerFeatureSelectionTool;
    std::function<void()> registerFeatureAnnotHandler;
    // Then the georegistration tools' host tools (the polygon tool and the
    // point-select tool).
    std::function<void()> registerGeoRegistrationTools;
    // Points the magnetic model at its coefficients in the common data
    // folder and empties the measure mode's state; after the tools are
    // registered.
    std::function<void()> initMagneticModelPath;
    // The geo tool, when it follows the cursor and has no document yet,
    // takes the view the cursor is over (page-view and 3-D cursor moves).
    std::function<void(host::AVDoc)> geoToolFollowView;

    // The locate-coordinate window (kept under "geolocator_dialog"): the readout it shows now, and showing another (null: its own).
    std::function<CoordinateReadout*(void* locator)> geoLocatorReadout;
    std::function<void(void* locator, CoordinateReadout* readout)> geoLocatorUseReadout;
    // The bearing-and-distance display over 3-D views: made under the parent (null: none), then told of the map frame, the model point, the second point and whether a map frame is under the cursor.
    std::function<wxWindow*(wxWindow* parent)> makeBearingDisplay;
    std::function<void(wxWindow* display, const geokit::Mapframe* mapframe, const yanal::Point& model, const yanal::Point& second, bool found)> updateBearingDisplay;

    // The process-wide table.
    static ShellServices& instance();
    // Empties every slot (tests put their fakes back out with it).
    void clear();
};

// The calls through the slots: false when the slot is empty.
bool qmzClientRunning();
bool favoriteForms(toolkit::StringVec& forms);

} // namespace vantorel::plugin
