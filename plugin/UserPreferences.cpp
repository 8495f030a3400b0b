/*
 * Moves the user's settings between the registry and memory in two ways. Plain fields are filled
 * as a batch by load() through readInto() and written as a batch by save() through writeFrom(),
 * after which observers get one notice for the whole batch. Setting records bypass both: each
 * setter goes through setRecord(), which stores, writes and, on a real change, notifies at once.
 * load() and save() must use the same key and name for every value they share, or a saved value
 * would not be found again.
 */
#include "plugin/UserPreferences.h"

#include "plugin/ShellServices.h"
#include "plugin/app/PluginApp.h"
#include "toolkit/Config.h"
#include "toolkit/files/Splitter.h"

#include <cmath>

namespace vantorel::plugin {

using toolkit::String;

namespace {

// Adjacent literals join with nothing between them, so the commas at the ends of the pieces are
// part of the text. load() and defaultMini2ProjectionWkt() both use this constant and so agree.
const char* const kMini2Default =
    "MGRS:GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// The product family's application-data folder of the current user, taken
// once: the first-use folder defaults are built from it.
const String& familyAppDataFolder() {
    static const String folder = toolkit::appDataPath("Vantorel Suite", "", false);
    return folder;
}

// A file or folder name inside the family's application-data folder.
String inFamilyFolder(const char* name) {
    // The name is appended as it stands; no separator is added between folder and name.
    String path = familyAppDataFolder();
    path += name;
    return path;
}

// One read of a plain value into its field; clears ok when the value was
// missing (or, for a number, empty).
template <class T, class D>
void readInto(bool& ok, T& field, const String& key, const char* name, const D& defaultValue) {
    // The default is converted to the field's type first, so that both have the type T. ok is only
    // ever cleared here, so one missing value makes the whole load report false while the later
    // reads still run.
    if (!readSetting(field, key, name, T(defaultValue))) {
        ok = false;
    }
}

// One write of a plain value; clears ok when it failed.
template <class T>
void writeFrom(bool& ok, const String& key, const char* name, const T& value) {
    if (!writeSetting(key, name, value)) {
        ok = false;
    }
}

bool differs(bool a, bool b) { return a != b; }
bool differs(int32_t a, int32_t b) { return a != b; }
// NaN never equals itself, so a NaN counts as a change.
bool differs(double a, double b) { return !(a == b); }
bool differs(const String& a, const String& b) { return !(a == b); }

} // namespace

int32_t hostTextEncoding() {
    // The application object reports its character locale's codec; until it
    // exists, exchange files use UTF-8.
    if (const PluginApp* app = PluginApp::current())
        return appTextEncoding(*app);
    return 4;
}

int32_t UserPreferences::defaultMeasureUnits() {
    // Feet only for an application whose language is "en-US"; without an
    // application object, meters.
    const PluginApp* app = PluginApp::current();
    // The conditional binds last, so the null test guards the language read, and both a null
    // application and a language such as "en-GB" give 3.
    return app && app->language == "en-US" ? 0 : 3;
}

const char* UserPreferences::defaultMini2ProjectionWkt() { return kMini2Default; }

UserPreferences& UserPreferences::instance() {
    static UserPreferences* preferences = new UserPreferences();  // lives until the process ends
    return *preferences;
}

// The member records are built before this body runs. If no application object exists yet, a
// missing measure_units becomes 3 here and stays so until a later load(), even if the application
// then turns out to be "en-US".
UserPreferences::UserPreferences() { load(); }

UserPreferences::~UserPreferences() = default;

// Overwrites every plain field, including edits not yet saved, and notifies nobody.
bool UserPreferences::load() {
    const String p = kPreferencesKey;
    const String c = kCustomAnnotKey;
    bool ok = true;
    readInto(ok, annotDelimiter, p, "annot_delimiter", String(","));
    readInto(ok, annotSize, p, "annot_size", 20);
    readInto(ok, overrideFlag, p, "Override", true);
    readInto(ok, displayFormat, p, "display_format", 1);
    readInto(ok, displayFormatM, p, "display_formatM", 1);
    readInto(ok, displayFormatD, p, "display_formatD", 9);
    readInto(ok, gpsCommPort, p, "gps_comm_port", 1);
    readInto(ok, gpsPoll, p, "gps_poll", 15);
    // Replaces only a stored 0, after the read, and leaves ok alone: a stored 0 still counts as
    // present. The next save() writes the 15 back.
    if (gpsPoll == 0) {
        gpsPoll = 15;
    }
    readInto(ok, mapframeSelection, p, "mapframe_selection", -1);
    readInto(ok, measureUnits, p, "measure_units", defaultMeasureUnits());
    readInto(ok, areaUnits, p, "area_units", 0);
    readInto(ok, displayType, p, "display_type", String());
    readInto(ok, hostEncoding, p, "host_encoding", false);
    readInto(ok, drawTrackFlag, p, "draw_track_flag", true);
    readInto(ok, drawZoomFlag, p, "draw_zoom_flag", true);
    readInto(ok, mtDisplay, p, "mt_display", true);
    readInto(ok, displayMultiCoord, p, "display_multi_coord", true);
    readInto(ok, mtMagNorth, p, "mt_mag_north", true);
    readInto(ok, suppressLabels, p, "suppress_labels", false);
    // A missing value arrives here as the empty text and becomes "DEGS" like any other unknown
    // text, so after load() the field holds one of the two known words.
    if (!(displayType == "DEGS") && !(displayType == "MILS")) {
        displayType = "DEGS";
    }
    readInto(ok, mini1ProjectionWkt, p, "mini1ProjectionWKT", String("EPSG:4326"));
    readInto(ok, mini2ProjectionWkt, p, "mini2ProjectionWKT", String(kMini2Default));
    readInto(ok, georegistrationFormat, p, "georegistration_format", 0);
    readInto(ok, drawExtOnView, p, "DrawExtOnView", false);
    readInto(ok, drawExtOnClick, p, "DrawExtOnClick", false);
    readInto(ok, groupedAnnotations, p, "GroupedAnnotations", false);
    readInto(ok, show3dWizard, p, "Show3dWizard", false);
    readInto(ok, enforceFormat, p, "EnforceFormat", 1);
    // These five values live under the second key; save() has to write them there too.
    readInto(ok, useMarkedUpdate, c, "UseMarkedUpdate", false);
    readInto(ok, useExtentsForZoom, c, "UseExtentsForZoom", false);
    readInto(ok, drawRootMinMatches, c, "DrawRootMinMatches", 1);
    readInto(ok, drawRootLevelsToDraw, c, "DrawRootLevelsToDraw", 2);
    readInto(ok, detailGridSize, c, "DetailGridSize", 10);
    readInto(ok, twxExpOpts, p, "TWX_EXP_OPTS", -1);
    readInto(ok, shmExpOpts, p, "SHM_EXP_OPTS", 0);
    readInto(ok, kvxLastExport, p, "KVX_LAST_EXPORT", -1);
    readInto(ok, kvxLastImport, p, "KVX_LAST_IMPORT", -1);
    readInto(ok, mapbookCreationPath, p, "mapbookCreationPath", String());
    readInto(ok, geoToolAwareness, p, "GeoToolAwareness", true);
    readInto(ok, mtDisplayTop, p, "mt_display_top", 0);
    readInto(ok, mtDisplayLeft, p, "mt_display_left", 0);
    readInto(ok, llDisplayTop, p, "ll_display_top", 0);
    readInto(ok, llDisplayLeft, p, "ll_display_left", 0);
    readInto(ok, labelFont, p, "label_font", String());
    readInto(ok, labelCmap, p, "label_cmap", String());
    return ok;
}

// A failed write does not stop the ones after it, so a false result can mean that some values were
// stored and others were not.
bool UserPreferences::save() {
    const String p = kPreferencesKey;
    const String c = kCustomAnnotKey;
    bool ok = true;
    writeFrom(ok, p, "annot_delimiter", annotDelimiter);
    writeFrom(ok, p, "display_format", displayFormat);
    writeFrom(ok, p, "display_formatM", displayFormatM);
    writeFrom(ok, p, "display_formatD", displayFormatD);
    writeFrom(ok, p, "display_type", displayType);
    writeFrom(ok, p, "host_encoding", hostEncoding);
    writeFrom(ok, p, "gps_comm_port", gpsCommPort);
    writeFrom(ok, p, "gps_poll", gpsPoll);
    writeFrom(ok, p, "mapframe_selection", mapframeSelection);
    writeFrom(ok, p, "measure_units", measureUnits);
    writeFrom(ok, p, "area_units", areaUnits);
    writeFrom(ok, p, "Override", overrideFlag);
    writeFrom(ok, p, "draw_track_flag", drawTrackFlag);
    writeFrom(ok, p, "draw_zoom_flag", drawZoomFlag);
    writeFrom(ok, p, "display_multi_coord", displayMultiCoord);
    writeFrom(ok, p, "mt_display", mtDisplay);
    writeFrom(ok, p, "mt_mag_north", mtMagNorth);
    writeFrom(ok, p, "suppress_labels", suppressLabels);
    writeFrom(ok, p, "georegistration_format", georegistrationFormat);
    // An empty projection in memory keeps the one stored before.
    if (!mini1ProjectionWkt.isEmpty()) {
        writeFrom(ok, p, "mini1ProjectionWKT", mini1ProjectionWkt);
    }
    // Tested apart from the first projection, so one can be skipped while the other is written. A
    // skip does not clear ok, and the next load() brings the stored text back into the field.
    if (!mini2ProjectionWkt.isEmpty()) {
        writeFrom(ok, p, "mini2ProjectionWKT", mini2ProjectionWkt);
    }
    writeFrom(ok, p, "DrawExtOnView", drawExtOnView);
    writeFrom(ok, p, "DrawExtOnClick", drawExtOnClick);
    writeFrom(ok, p, "GroupedAnnotations", groupedAnnotations);
    writeFrom(ok, c, "UseMarkedUpdate", useMarkedUpdate);
    writeFrom(ok, c, "UseExtentsForZoom", useExtentsForZoom);
    writeFrom(ok, c, "DrawRootMinMatches", drawRootMinMatches);
    writeFrom(ok, c, "DrawRootLevelsToDraw", drawRootLevelsToDraw);
    writeFrom(ok, c, "DetailGridSize", detailGridSize);
    writeFrom(ok, p, "TWX_EXP_OPTS", twxExpOpts);
    writeFrom(ok, p, "SHM_EXP_OPTS", shmExpOpts);
    writeFrom(ok, p, "KVX_LAST_EXPORT", kvxLastExport);
    writeFrom(ok, p, "KVX_LAST_IMPORT", kvxLastImport);
    writeFrom(ok, p, "mapbookCreationPath", mapbookCreationPath);
    writeFrom(ok, p, "GeoToolAwareness", geoToolAwareness);
    writeFrom(ok, p, "mt_display_top", mtDisplayTop);
    writeFrom(ok, p, "mt_display_left", mtDisplayLeft);
    writeFrom(ok, p, "ll_display_top", llDisplayTop);
    writeFrom(ok, p, "ll_display_left", llDisplayLeft);
    writeFrom(ok, p, "label_font", labelFont);
    writeFrom(ok, p, "label_cmap", labelCmap);
    // Sent after the writes, so an observer that reads the registry finds the new values, and sent
    // even when a write failed. The object is on the stack: observers must not keep the pointer.
    PreferencesSaved saved;
    notifyAll(&saved);
    return ok;
}

// exchange() puts the new value in place and hands back the old one, so readers of the record can
// see the change before the registry write and the notice. For example, setting a record from 1 to
// 3 writes 3 and notifies with 1 as the previous value; setting 3 again writes again but notifies
// nobody.
template <class T>
void UserPreferences::setRecord(SettingRecord<T>& record, const T& value) {
    T previous = record.exchange(value);
    writeSetting(kPreferencesKey, record.name(), value);
    if (differs(previous, value)) {
        // The arguments point at the local previous value, so they are valid only during the
        // notification.
        toolkit::ChangedEventArgs<T> args(0, &previous, &record);
        notifyAll(&args);
    }
}

void UserPreferences::setRegistryBool(BoolSetting& record, bool value) { setRecord(record, value); }
void UserPreferences::setRegistryInt(IntSetting& record, int32_t value) { setRecord(record, value); }
void UserPreferences::setRegistryDouble(DoubleSetting& record, double value) { setRecord(record, value); }
void UserPreferences::setRegistryString(StringSetting& record, const String& value) { setRecord(record, value); }

// Each first-use record is a function-local static: built once, by whichever
// thread asks first, and kept until the process ends.
#define VANTOREL_FIRST_USE_RECORD(accessor, Record, defaultValue, valueName) \
    Record& UserPreferences::accessor() {                                    \
        static Record* record = new Record(defaultValue, valueName);         \
        return *record;                                                      \
    }

// The default expression is evaluated only on an accessor's first call, so the folder paths below
// are not built until asked for. The value names are the registry names: renaming one would orphan
// what users have stored. The records are shared by all UserPreferences objects, but a setter
// notifies through the object it is called on.
VANTOREL_FIRST_USE_RECORD(geographicDisplayOrderXY, BoolSetting, true, u"GeographicDisplayOrderXY")
VANTOREL_FIRST_USE_RECORD(twzRootName, StringSetting, String(), u"TwzRootName")
VANTOREL_FIRST_USE_RECORD(additionalRecipientComments, BoolSetting, true, u"AdditionalRecipientComments")
VANTOREL_FIRST_USE_RECORD(pinloreTypes, BoolSetting, true, u"PinloreTypes")
VANTOREL_FIRST_USE_RECORD(allAnnotationTypes, BoolSetting, false, u"AllAnnotationTypes")
VANTOREL_FIRST_USE_RECORD(coordinateSystem, IntSetting, 0, u"CoordinateSystem")
VANTOREL_FIRST_USE_RECORD(specifiedMapFrame, IntSetting, 1, u"SpecifiedMapFrame")
VANTOREL_FIRST_USE_RECORD(includeGoogleKml, BoolSetting, true, u"IncludeGoogleKML")
VANTOREL_FIRST_USE_RECORD(includeMapInTwz, BoolSetting, true, u"IncludeMapInTWZ")
VANTOREL_FIRST_USE_RECORD(dismissImportNotifications, BoolSetting, false, u"DismissImportNotifications")
VANTOREL_FIRST_USE_RECORD(p2pImportInboxDirectory, StringSetting, inFamilyFolder("Inbox/"),
                          u"P2PImportInboxDirectory")
VANTOREL_FIRST_USE_RECORD(p2pImportHistoryDirectory, StringSetting, inFamilyFolder("History/"),
                          u"P2PImportHistoryDirectory")
VANTOREL_FIRST_USE_RECORD(p2pExportPromptForAdditionalForms, BoolSetting, false,
                          u"P2PExportPromptForAdditionalForms")
VANTOREL_FIRST_USE_RECORD(p2pExportContactsPath, StringSetting, inFamilyFolder("Contacts.csv"),
                          u"P2PExportContactsPath")
VANTOREL_FIRST_USE_RECORD(positionQvmDisplayTop, IntSetting, 0, u"PositionQvmDisplayTop")
VANTOREL_FIRST_USE_RECORD(positionQvmDisplayLeft, IntSetting, 0, u"PositionQvmDisplayLeft")

#undef VANTOREL_FIRST_USE_RECORD

const toolkit::Unit& UserPreferences::getAreaUnit() const {
    using toolkit::Unit;
    // An explicit area choice wins over the distance unit: areaUnits 2 with measureUnits 0 gives
    // hectares, while areaUnits 0 with measureUnits 0 falls through to square feet.
    if (areaUnits == 1) {
        return Unit::acre();
    }
    if (areaUnits == 2) {
        return Unit::hectare();
    }
    switch (measureUnits) {
    case 0: return Unit::squareFoot();
    case 1: return Unit::squareMile();
    case 2: return Unit::squareNauticalMile();
    case 4: return Unit::squareKilometer();
    case 5: return Unit::squareSurveyFoot();
    case 6: return Unit::squareStatuteMile();
    default: return Unit::squareMeter();
    }
}

String UserPreferences::readLocale() {
    String locale;
    // The result is dropped because a missing value already gives the empty default, which callers
    // take as no choice made.
    readSetting(locale, kPreferencesKey, "locale", String());
    return locale;
}

toolkit::StringVec UserPreferences::readFormsList() {
    toolkit::StringVec forms;
    // While the manager runs, its answer is final: if favoriteForms() returns false, the list goes
    // back with whatever was appended, and the stored list is not consulted. With an empty slot
    // qmzClientRunning() is false, so the stored list is used.
    if (qmzClientRunning()) {
        favoriteForms(forms);
        return forms;
    }
    String text;
    readSetting(text, kFormsListKey, "FormsList", String());
    // A stored "Alpha,Bravo" gives two names; a name that itself contains a comma cannot be kept
    // whole in this value.
    toolkit::Splitter(',', true, text).toVec(forms);
    return forms;
}

} // namespace vantorel::plugin
