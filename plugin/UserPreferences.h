#pragma once
// The user's settings of the geo plug-in, kept in the registry under
// HKEY_CURRENT_USER as REG_SZ texts (see Settings.h for the keys and the
// reading rules).
//
// Two kinds of settings:
// - plain values: the public fields below, read together by load() and
//   written together by save(); callers assign them directly and nobody is
//   notified until the next save();
// - setting records (Settings.h): the 3-D group and the web-plug-in switch,
//   members built with the object, and the first-use records, process-wide
//   and built by their accessor's first call. They change only through the
//   setRegistry* setters, which write the registry at once and notify.
//
// Observers attach through Subject. A setter that changes a record notifies
// with toolkit::ChangedEventArgs<T> (code 0): value points at the previous
// value and changed at the record. save() notifies once with PreferencesSaved:
// any plain value may have changed.
//
// Thread: the object and its plain values belong to the user-interface
// thread. Records may be read from any thread (their value() copies out under
// the record's lock); setters run on the user-interface thread. A first-use
// accessor may be called first from any thread (the record is built once).
// Nothing here throws; registry failures give the defaults or a false result.

#include "plugin/Settings.h"
#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/Unit.h"

#include <wx/string.h>

#include <cstdint>

namespace vantorel::plugin {

// The codec id of the application's character locale for exchange files
// written with the local encoding: 4 (UTF-8) while no application object
// exists.
int32_t hostTextEncoding();

// The preferences were saved: any plain value may have changed, so observers
// take up every value they show anew. Sent by UserPreferences::save() with
// code 0 (and handed by the shell to the markup editor when a mini display's
// system changed); observers tell it apart from the records'
// ChangedEventArgs by its run-time type.
class PreferencesSaved : public toolkit::EventArgs {};

class UserPreferences : public toolkit::Subject {
public:
    // The process-wide object, built (records read, then load()) on the first
    // call and never destroyed while the process runs.
    static UserPreferences& instance();

    // A separate object with its own member records, read from the registry
    // as instance() reads its own (for tests and tools; the plug-in uses
    // instance()).
    UserPreferences();
    ~UserPreferences() override;

    // Reads every plain value (defaults for missing ones); true only when
    // every value was present (numbers also not empty). gps_poll 0 reads as
    // 15; display_type other than "DEGS" or "MILS" reads as "DEGS".
    bool load();
    // Writes the plain values back (never annot_size, Show3dWizard or
    // EnforceFormat, nor an empty mini projection), attempting every write;
    // true when all succeeded. Then notifies once with PreferencesSaved.
    bool save();

    // Setters: store the value, write it under the preferences key (even when
    // unchanged; a failed write is ignored), and notify when it changed (a
    // real: not equal, NaN counting as changed; a text: different bytes).
    void setRegistryBool(BoolSetting& record, bool value);
    void setRegistryInt(IntSetting& record, int32_t value);
    void setRegistryDouble(DoubleSetting& record, double value);
    void setRegistryString(StringSetting& record, const toolkit::String& value);

    // First-use records: process-wide, built and read on the first call.
    static BoolSetting& geographicDisplayOrderXY();
    static StringSetting& twzRootName();
    static BoolSetting& additionalRecipientComments();
    static BoolSetting& pinloreTypes();
    static BoolSetting& allAnnotationTypes();
    static IntSetting& coordinateSystem();
    static IntSetting& specifiedMapFrame();
    static BoolSetting& includeGoogleKml();
    static BoolSetting& includeMapInTwz();
    static BoolSetting& dismissImportNotifications();
    static StringSetting& p2pImportInboxDirectory();
    static StringSetting& p2pImportHistoryDirectory();
    static BoolSetting& p2pExportPromptForAdditionalForms();
    static StringSetting& p2pExportContactsPath();
    static IntSetting& positionQvmDisplayTop();
    static IntSetting& positionQvmDisplayLeft();

    // The unit areas are shown in: area_units 1 acres, 2 hectares, else the
    // square of the measure_units distance unit (square meters for 3 and any
    // unknown index).
    const toolkit::Unit& getAreaUnit() const;
    // The user-interface language code ("locale"), read on every call; empty
    // means the host application's language.
    static toolkit::String readLocale();
    // The user's form names: the collaboration manager's favourite forms
    // while it runs, else the FormsList value split at every ','.
    static toolkit::StringVec readFormsList();

    // Text getters: new references to the current texts.
    toolkit::String getMini1ProjectionWkt() const { return mini1ProjectionWkt; }
    toolkit::String getMini2ProjectionWkt() const { return mini2ProjectionWkt; }
    toolkit::String getLabelFont() const { return labelFont; }
    toolkit::String getLabelCmap() const { return labelCmap; }

    // The label of an index of the choice tables (ChoiceTable.h); the empty
    // text for an index outside its table.
    static wxString coordinateFormatName(int index);
    static wxString degreeFormatName(int index);
    static wxString milFormatName(int index);
    static wxString comPortName(int index);
    static wxString measureUnitName(int index);
    static wxString areaUnitName(int index);

    // The default of measure_units at the moment of the read: 0 (feet) when
    // the application's language is "en-US", else 3 (meters); 3 while no
    // application object exists.
    static int32_t defaultMeasureUnits();
    // The default of mini2ProjectionWKT: "MGRS:" and WGS 84 in OGC text.
    static const char* defaultMini2ProjectionWkt();

    // Plain values, with their registry names (P: preferences key, C: the
    // CustomAnnot key). Defaults are those load() gives a missing value.
    bool overrideFlag = true;              // P Override
    int32_t displayFormat = 1;             // P display_format
    int32_t displayFormatD = 9;            // P display_formatD
    int32_t displayFormatM = 1;            // P display_formatM
    toolkit::String displayType;           // P display_type: "DEGS" or "MILS"
    int32_t gpsCommPort = 1;               // P gps_comm_port
    int32_t gpsPoll = 15;                  // P gps_poll
    int32_t annotSize = 20;                // P annot_size (never written)
    toolkit::String annotDelimiter;        // P annot_delimiter, ","
    int32_t mapframeSelection = -1;        // P mapframe_selection
    int32_t measureUnits = 3;              // P measure_units
    int32_t areaUnits = 0;                 // P area_units
    bool hostEncoding = false;             // P host_encoding
    bool drawTrackFlag = true;             // P draw_track_flag
    bool drawZoomFlag = true;              // P draw_zoom_flag
    bool mtDisplay = true;                 // P mt_display
    bool mtMagNorth = true;                // P mt_mag_north
    bool displayMultiCoord = true;         // P display_multi_coord
    bool suppressLabels = false;           // P suppress_labels
    toolkit::String mini1ProjectionWkt;    // P mini1ProjectionWKT, "EPSG:4326"
    toolkit::String mini2ProjectionWkt;    // P mini2ProjectionWKT, defaultMini2ProjectionWkt()
    bool geoToolAwareness = true;          // P GeoToolAwareness
    int32_t mtDisplayTop = 0;              // P mt_display_top
    int32_t mtDisplayLeft = 0;             // P mt_display_left
    int32_t llDisplayTop = 0;              // P ll_display_top
    int32_t llDisplayLeft = 0;             // P ll_display_left
    bool drawExtOnView = false;            // P DrawExtOnView
    bool drawExtOnClick = false;           // P DrawExtOnClick
    bool useMarkedUpdate = false;          // C UseMarkedUpdate
    bool useExtentsForZoom = false;        // C UseExtentsForZoom
    int32_t drawRootMinMatches = 1;        // C DrawRootMinMatches
    int32_t drawRootLevelsToDraw = 2;      // C DrawRootLevelsToDraw
    int32_t detailGridSize = 10;           // C DetailGridSize
    bool groupedAnnotations = false;       // P GroupedAnnotations
    int32_t georegistrationFormat = 0;     // P georegistration_format
    int32_t twxExpOpts = -1;               // P TWX_EXP_OPTS
    int32_t shmExpOpts = 0;                // P SHM_EXP_OPTS
    int32_t kvxLastExport = -1;            // P KVX_LAST_EXPORT
    int32_t kvxLastImport = -1;            // P KVX_LAST_IMPORT
    bool show3dWizard = false;             // P Show3dWizard (never written)
    int32_t enforceFormat = 1;             // P EnforceFormat (never written)
    toolkit::String labelFont;             // P label_font
    toolkit::String labelCmap;             // P label_cmap
    toolkit::String mapbookCreationPath;   // P mapbookCreationPath

    // Member records, read when the object is built, in this order.
    BoolSetting op3dElevationPointCloud{false, u"Op3dElevationPointCloud"};
    DoubleSetting op3dElevationQuality{0.5, u"Op3dElevationQuality"};
    BoolSetting op3dTextureVoid{false, u"Op3dTextureVoid"};
    IntSetting op3dTextureRedBand3{1, u"Op3dTextureRedBand3"};
    IntSetting op3dTextureGreenBand3{2, u"Op3dTextureGreenBand3"};
    IntSetting op3dTextureBlueBand3{3, u"Op3dTextureBlueBand3"};
    IntSetting op3dTextureRedBand4{4, u"Op3dTextureRedBand4"};
    IntSetting op3dTextureGreenBand4{3, u"Op3dTextureGreenBand4"};
    IntSetting op3dTextureBlueBand4{2, u"Op3dTextureBlueBand4"};
    BoolSetting op3dTextureHistogramStretch{false, u"Op3dTextureHistogramStretch"};
    DoubleSetting op3dTextureHistogramStretchStdDev{2.0, u"Op3dTextureHistogramStretchStdDev"};
    DoubleSetting op3dTexturePpiCartelle{300.0, u"Op3dTexturePpiCartelle"};
    IntSetting op3dTextureDownSample{2, u"Op3dTextureDownSample"};
    BoolSetting op3dTextureDenoise{false, u"Op3dTextureDenoise"};
    DoubleSetting op3dTextureQuality{0.8, u"Op3dTextureQuality"};
    BoolSetting op3dPreprocessRaster{false, u"op3dPreprocessRaster"};
    DoubleSetting op3dTextureScaleByX{2.0, u"Op3dTextureScaleByX"};
    DoubleSetting op3dTextureScaleByY{2.0, u"Op3dTextureScaleByY"};
    StringSetting op3dSubset{toolkit::String("dem"), u"Op3dSubset"};
    StringSetting op3dTitle{toolkit::String(), u"Op3dTitle"};
    BoolSetting enableWebPlugin{false, u"enableWebPlugin"};

private:
    // Stores, writes and notifies for every setter.
    template <class T>
    void setRecord(SettingRecord<T>& record, const T& value);
};

} // namespace vantorel::plugin
