/*
 * Runs UserPreferences against the fixture's registry keys, mostly by storing raw text,
 * constructing the object and looking at its fields, since construction already reads the
 * registry. The way back is checked through save() and the setRegistry... setters, whose results
 * are read from the registry again as text. A Recorder attached as observer shows which of those
 * writes are announced. The forms list also depends on the process-wide ShellServices slots, so
 * that test clears them before and after use.
 */
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/PreferencesFixture.h"
#include "toolkit/RegistrySettings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <variant>

using namespace vantorel;
using plugin::UserPreferences;
using plugin::testing::kCustom;
using plugin::testing::kPrefs;
using platform::RegistryValue;
using toolkit::String;

namespace {

class UserPreferencesTest : public plugin::testing::PreferencesTest {
protected:
    // Writes text in the encoding of registryTextBytes, the form the preferences themselves store.
    // Tests that need another byte form call storeRaw directly.
    static void storeText(const char* key, const char* name, const String& text) {
        storeRaw(key, name, RegistryValue::text(toolkit::registryTextBytes(text)));
    }
    // Decodes the stored bytes as UTF-16 whatever they are, so it suits only values already in
    // that form. The eight-bit test compares raw values for this reason.
    static std::string storedText(const char* key, const char* name) {
        return toolkit::registryTextFromUtf16(stored(key, name).data).toStdString();
    }
};

// Remembers every notification: the arguments' kind and what they carried.
class Recorder : public toolkit::Observer {
public:
    // The member order matters: update() fills a note by position, as kind, previous value,
    // record.
    struct Note {
        std::string kind;   // "none", "saved", "bool", "int", "double", "string" or "other"
        std::string previous;
        void* record = nullptr;
    };

    // Finds the event's type by trying one cast after another, and turns the previous value into
    // text at once, so that a note needs nothing from the event object after the call. The value
    // pointer of a change event holds the old value, not the new one: going from 2 to -4 gives a
    // note of "2".
    void update(toolkit::Subject*, toolkit::EventArgs* args) override {
        Note note;
        if (!args) {
            note.kind = "none";
        } else if (dynamic_cast<plugin::PreferencesSaved*>(args)) {
            note.kind = "saved";
        } else if (auto* b = dynamic_cast<toolkit::ChangedEventArgs<bool>*>(args)) {
            note = {"bool", *b->value ? "true" : "false", b->changed};
        } else if (auto* i = dynamic_cast<toolkit::ChangedEventArgs<int32_t>*>(args)) {
            note = {"int", std::to_string(*i->value), i->changed};
        } else if (auto* d = dynamic_cast<toolkit::ChangedEventArgs<double>*>(args)) {
            note = {"double", String::format("%g", *d->value).toStdString(), d->changed};
        } else if (auto* s = dynamic_cast<toolkit::ChangedEventArgs<String>*>(args)) {
            note = {"string", s->value->toStdString(), s->changed};
        } else {
            // An event type not listed above still leaves a note, so an unexpected notification
            // shows up in the count.
            note.kind = "other";
        }
        notes.push_back(note);
    }

    std::vector<Note> notes;
};

// Each row stores one text under one name, builds fresh preferences and compares a single field.
// The rows pin down how odd texts are read, so a change to the parsing shows here by name.
TEST_F(UserPreferencesTest, StoredTextsLoadByTheReadingRules) {
    using Field = std::function<std::string(const UserPreferences&)>;
    // These four helpers wrap a pointer to member in a function that returns text, so that fields
    // of different types fit in one table and compare with one expectation.
    auto flag = [](bool UserPreferences::*member) {
        return Field([member](const UserPreferences& p) { return std::string((p.*member) ? "true" : "false"); });
    };
    auto number = [](int32_t UserPreferences::*member) {
        return Field([member](const UserPreferences& p) { return std::to_string(p.*member); });
    };
    auto text = [](String UserPreferences::*member) {
        return Field([member](const UserPreferences& p) { return (p.*member).toStdString(); });
    };
    // A DoubleSetting is a record with its own value, not a plain field, hence the call to
    // value(). The %g format keeps the expected texts short, such as "0.25".
    auto real = [](plugin::DoubleSetting UserPreferences::*member) {
        return Field([member](const UserPreferences& p) { return String::format("%g", (p.*member).value()).toStdString(); });
    };
    struct Case {
        const char* key;
        const char* name;
        const char* stored;
        Field field;
        const char* expected;
    };
    // Flags: "False", "0" and "yes" read as true, while lower-case "false" reads as false.
    // Integers: leading digits count, so "12abc" gives 12 and "abc" gives 0, but an empty text
    // gives the default 9. For gps_poll a stored 0 becomes 15, while -5 is kept. An empty
    // display_type falls back to "DEGS", yet an empty annot_delimiter stays empty instead of
    // becoming ",". A real reads "abc" as 0 and an empty text as its default 0.5.
    const std::vector<Case> cases = {
        {kPrefs, "suppress_labels", "False", flag(&UserPreferences::suppressLabels), "true"},
        {kPrefs, "suppress_labels", "0", flag(&UserPreferences::suppressLabels), "true"},
        {kPrefs, "suppress_labels", "", flag(&UserPreferences::suppressLabels), "true"},
        {kPrefs, "draw_track_flag", "false", flag(&UserPreferences::drawTrackFlag), "false"},
        {kCustom, "UseMarkedUpdate", "yes", flag(&UserPreferences::useMarkedUpdate), "true"},
        {kPrefs, "display_formatD", "12abc", number(&UserPreferences::displayFormatD), "12"},
        {kPrefs, "display_formatD", "abc", number(&UserPreferences::displayFormatD), "0"},
        {kPrefs, "display_formatD", "", number(&UserPreferences::displayFormatD), "9"},
        {kCustom, "DetailGridSize", "-7", number(&UserPreferences::detailGridSize), "-7"},
        {kPrefs, "gps_poll", "0", number(&UserPreferences::gpsPoll), "15"},
        {kPrefs, "gps_poll", "-5", number(&UserPreferences::gpsPoll), "-5"},
        {kPrefs, "display_type", "degs", text(&UserPreferences::displayType), "DEGS"},
        {kPrefs, "display_type", "", text(&UserPreferences::displayType), "DEGS"},
        {kPrefs, "display_type", "MILS", text(&UserPreferences::displayType), "MILS"},
        {kPrefs, "annot_delimiter", "", text(&UserPreferences::annotDelimiter), ""},
        {kPrefs, "Op3dElevationQuality", "0.25", real(&UserPreferences::op3dElevationQuality), "0.25"},
        {kPrefs, "Op3dElevationQuality", "", real(&UserPreferences::op3dElevationQuality), "0.5"},
        {kPrefs, "Op3dElevationQuality", "abc", real(&UserPreferences::op3dElevationQuality), "0"},
    };
    for (const Case& c : cases) {
        platform::RegistryKey handle;
        ASSERT_EQ(handle.create(platform::Hive::CurrentUser, c.key), platform::RegistryStatus::Ok);
        // The value must be stored before the next line, because the constructor is what reads it.
        storeText(c.key, c.name, c.stored);
        UserPreferences preferences;
        EXPECT_EQ(c.field(preferences), c.expected) << c.name << " stored as \"" << c.stored << "\"";
        // Removes the value again, so that the next row starts from a key without it and only its
        // own text can decide the result.
        handle.deleteValue(c.name);
    }
}

// Follows a first run: nothing stored, defaults in memory, then a save that writes the full set of
// names. A value added to or dropped from save() has to be added to or dropped from the list
// below.
TEST_F(UserPreferencesTest, EmptyRegistryGivesDefaultsAndTheFirstSaveWritesEverySavedValue) {
    UserPreferences preferences;
    // With no values stored load() answers false, although the fields hold usable defaults.
    EXPECT_FALSE(preferences.load());
    // Reading alone made both keys, without values.
    EXPECT_EQ(valueNames(kPrefs), std::vector<std::string>{});
    EXPECT_EQ(valueNames(kCustom), std::vector<std::string>{});
    EXPECT_EQ(preferences.measureUnits, 3);
    EXPECT_EQ(preferences.displayType, "DEGS");
    EXPECT_EQ(preferences.annotDelimiter, ",");
    EXPECT_EQ(preferences.getMini1ProjectionWkt(), "EPSG:4326");
    EXPECT_EQ(preferences.getMini2ProjectionWkt(), UserPreferences::defaultMini2ProjectionWkt());
    EXPECT_EQ(preferences.op3dSubset.value(), "dem");
    EXPECT_EQ(preferences.op3dTexturePpiCartelle.value(), 300.0);

    // An empty projection is not written: mini1ProjectionWKT is absent from the names expected
    // after the save, whereas mini2ProjectionWKT is there with its default.
    preferences.mini1ProjectionWkt = String();
    EXPECT_TRUE(preferences.save());
    std::vector<std::string> expected = {
        "annot_delimiter", "display_format", "display_formatM", "display_formatD", "display_type",
        "host_encoding", "gps_comm_port", "gps_poll", "mapframe_selection", "measure_units", "area_units",
        "Override", "draw_track_flag", "draw_zoom_flag", "display_multi_coord", "mt_display", "mt_mag_north",
        "suppress_labels", "georegistration_format", "mini2ProjectionWKT", "DrawExtOnView", "DrawExtOnClick",
        "GroupedAnnotations", "TWX_EXP_OPTS", "SHM_EXP_OPTS", "KVX_LAST_EXPORT", "KVX_LAST_IMPORT",
        "mapbookCreationPath", "GeoToolAwareness", "mt_display_top", "mt_display_left", "ll_display_top",
        "ll_display_left", "label_font", "label_cmap"};
    // Orders names without regard to case, as valueNames is expected to list them. The arguments
    // are copies because they are lowered in place. Folding to lower case matters for the
    // underscore: it sorts before the small letters, so "draw_track_flag" comes before
    // "DrawExtOnView", and folding to capitals would turn the two round.
    auto caseless = [](std::string a, std::string b) {
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        return a < b;
    };
    std::sort(expected.begin(), expected.end(), caseless);
    EXPECT_EQ(valueNames(kPrefs), expected);
    EXPECT_EQ(valueNames(kCustom), (std::vector<std::string>{"DetailGridSize", "DrawRootLevelsToDraw",
                                                             "DrawRootMinMatches", "UseExtentsForZoom",
                                                             "UseMarkedUpdate"}));
    EXPECT_EQ(storedText(kPrefs, "mini2ProjectionWKT"),
              "MGRS:GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\","
              "\"7030\"]],TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY["
              "\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\","
              "\"4326\"]]");
    EXPECT_EQ(storedText(kPrefs, "display_type"), "DEGS");
    EXPECT_EQ(storedText(kPrefs, "measure_units"), "3");
    EXPECT_EQ(storedText(kPrefs, "Override"), "true");
    EXPECT_EQ(storedText(kPrefs, "TWX_EXP_OPTS"), "-1");

    // What was saved loads back as present, and an empty projection in
    // memory left the stored one alone.
    storeText(kPrefs, "mini1ProjectionWKT", "EPSG:32633");
    UserPreferences reloaded;
    EXPECT_EQ(reloaded.getMini1ProjectionWkt(), "EPSG:32633");
    // save() does not write these three names. They are stored by hand so that load() finds them
    // too and can answer true.
    storeText(kPrefs, "annot_size", "20");
    storeText(kPrefs, "Show3dWizard", "false");
    storeText(kPrefs, "EnforceFormat", "1");
    EXPECT_TRUE(reloaded.load());
}

// Constructing the preferences is enough to convert an old value: the text is read correctly, and
// the same name then holds the UTF-16 bytes.
TEST_F(UserPreferencesTest, EightBitValuesAreRewrittenAsUtf16) {
    storeRaw(kPrefs, "display_type", RegistryValue::text("MILS"));
    UserPreferences preferences;
    EXPECT_EQ(preferences.displayType, "MILS");
    // Compares the whole raw value, since decoded text alone would not prove which encoding is
    // stored.
    EXPECT_EQ(stored(kPrefs, "display_type"), RegistryValue::text(toolkit::registryTextBytes("MILS")));
}

// Separates the two effects of a setter. The write happens on every call, the notification only
// when the new value differs from the one the record holds.
TEST_F(UserPreferencesTest, SettersWriteAlwaysAndNotifyOnlyChanges) {
    UserPreferences preferences;
    Recorder recorder;
    preferences.attach(&recorder);

    // The same value is written again, and nobody hears of it.
    platform::RegistryKey handle;
    ASSERT_EQ(handle.create(platform::Hive::CurrentUser, kPrefs), platform::RegistryStatus::Ok);
    // These four values equal the defaults already in memory, and none of them is in the registry
    // yet. The texts found afterwards can therefore only come from the setters.
    preferences.setRegistryInt(preferences.op3dTextureDownSample, 2);
    preferences.setRegistryBool(preferences.enableWebPlugin, false);
    preferences.setRegistryString(preferences.op3dSubset, "dem");
    preferences.setRegistryDouble(preferences.op3dTextureQuality, 0.8);
    EXPECT_EQ(storedText(kPrefs, "Op3dTextureDownSample"), "2");
    EXPECT_EQ(storedText(kPrefs, "enableWebPlugin"), "false");
    EXPECT_EQ(storedText(kPrefs, "Op3dSubset"), "dem");
    EXPECT_EQ(storedText(kPrefs, "Op3dTextureQuality"), "0.8");
    EXPECT_TRUE(recorder.notes.empty());

    // Changes notify with the previous value and the record.
    preferences.setRegistryInt(preferences.op3dTextureDownSample, -4);
    preferences.setRegistryBool(preferences.enableWebPlugin, true);
    preferences.setRegistryString(preferences.op3dSubset, "dsm");
    preferences.setRegistryDouble(preferences.op3dTextureQuality, 0.1);
    // NaN is unequal to itself, so the second NaN counts as a change as well. The three calls for
    // this record give notes with the previous values 0.8, 0.1 and nan, which together with the
    // int, bool and string changes makes six.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    preferences.setRegistryDouble(preferences.op3dTextureQuality, nan);
    preferences.setRegistryDouble(preferences.op3dTextureQuality, nan);
    ASSERT_EQ(recorder.notes.size(), 6u);
    EXPECT_EQ(recorder.notes[0].kind, "int");
    EXPECT_EQ(recorder.notes[0].previous, "2");
    // The record is compared by address: observers learn which setting changed from the pointer to
    // the member itself.
    EXPECT_EQ(recorder.notes[0].record, &preferences.op3dTextureDownSample);
    EXPECT_EQ(recorder.notes[1].kind, "bool");
    EXPECT_EQ(recorder.notes[1].previous, "false");
    EXPECT_EQ(recorder.notes[1].record, &preferences.enableWebPlugin);
    EXPECT_EQ(recorder.notes[2].kind, "string");
    EXPECT_EQ(recorder.notes[2].previous, "dem");
    EXPECT_EQ(recorder.notes[2].record, &preferences.op3dSubset);
    EXPECT_EQ(recorder.notes[3].previous, "0.8");
    EXPECT_EQ(recorder.notes[4].previous, "0.1");
    EXPECT_EQ(recorder.notes[5].previous, "nan");
    EXPECT_EQ(recorder.notes[5].record, &preferences.op3dTextureQuality);
    EXPECT_EQ(storedText(kPrefs, "Op3dTextureDownSample"), "-4");
    EXPECT_EQ(storedText(kPrefs, "Op3dSubset"), "dsm");
    EXPECT_EQ(preferences.op3dSubset.value(), "dsm");

    // Reals are stored with 16 significant digits; a record built later
    // reads what the setter wrote.
    EXPECT_EQ(plugin::DoubleSetting(1.0, u"Op3dTextureScaleByX").value(), 1.0);
    preferences.setRegistryDouble(preferences.op3dTextureScaleByX, 1.0 / 3);
    EXPECT_EQ(storedText(kPrefs, "Op3dTextureScaleByX"), "0.3333333333333333");
    EXPECT_EQ(plugin::DoubleSetting(1.0, u"Op3dTextureScaleByX").value(), 0.3333333333333333);

    // save notifies once, with the event of its own.
    recorder.notes.clear();
    preferences.save();
    ASSERT_EQ(recorder.notes.size(), 1u);
    EXPECT_EQ(recorder.notes[0].kind, "saved");
    // The recorder was declared after the preferences and is destroyed before them, so it must be
    // detached while both still exist.
    preferences.detach(&recorder);
}

// An area setting of 1 or 2 decides alone: 2 with measure 0 is hectares, not square feet. With
// area 0 the measure setting picks the matching square unit, and values outside the known ones,
// such as measure 7 or area 3 with measure -1, end at square metres.
TEST_F(UserPreferencesTest, AreaUnitFollowsAreaThenMeasureUnits) {
    using toolkit::Unit;
    struct Case {
        int32_t area;
        int32_t measure;
        const Unit& expected;
    };
    const Case cases[] = {
        {0, 3, Unit::squareMeter()},      {2, 0, Unit::hectare()},        {1, 4, Unit::acre()},
        {0, 0, Unit::squareFoot()},       {0, 1, Unit::squareMile()},     {0, 2, Unit::squareNauticalMile()},
        {0, 4, Unit::squareKilometer()},  {0, 5, Unit::squareSurveyFoot()}, {0, 6, Unit::squareStatuteMile()},
        {0, 7, Unit::squareMeter()},      {3, -1, Unit::squareMeter()},
    };
    // One object serves all rows, since getAreaUnit() works from the two fields as they stand at
    // the call and needs no save or load between them.
    UserPreferences preferences;
    for (const Case& c : cases) {
        preferences.areaUnits = c.area;
        preferences.measureUnits = c.measure;
        // Hectares and square hectometers share a factor: compare names too.
        EXPECT_EQ(preferences.getAreaUnit().name(), c.expected.name()) << c.area << "/" << c.measure;
        EXPECT_EQ(preferences.getAreaUnit(), c.expected) << c.area << "/" << c.measure;
    }
}

// The list has two sources. The manager's forms are used only while its running check answers
// true; otherwise the comma-separated FormsList value is split.
TEST_F(UserPreferencesTest, FormsListComesFromTheRunningManagerElseTheRegistry) {
    auto asStrings = [](const toolkit::StringVec& forms) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < forms.count(); ++i) {
            out.push_back(forms[i].toStdString());
        }
        return out;
    };
    // The slots are shared by the whole process, so anything an earlier test left there would
    // decide the result here.
    plugin::ShellServices::instance().clear();
    EXPECT_EQ(asStrings(UserPreferences::readFormsList()), std::vector<std::string>{});
    // An empty entry between two commas is kept, but the comma at the end adds none: this text
    // gives three forms, not four.
    storeText("Software\\PLOTWISE", "FormsList", "Spot Report,,Road Damage,");
    EXPECT_EQ(asStrings(UserPreferences::readFormsList()),
              (std::vector<std::string>{"Spot Report", "", "Road Damage"}));

    bool running = false;
    plugin::ShellServices::instance().qmzClientRunning = [&] { return running; };
    plugin::ShellServices::instance().favoriteForms = [](toolkit::StringVec& forms) { return forms.add("Favourite"); };
    // The forms callable is already in place but the running check still says false, so the three
    // registry entries are returned. Flipping the flag replaces them and does not append to them.
    EXPECT_EQ(UserPreferences::readFormsList().count(), 3u);
    running = true;
    EXPECT_EQ(asStrings(UserPreferences::readFormsList()), std::vector<std::string>{"Favourite"});
    // The running check refers to a local variable, so the slot must be emptied before the
    // function returns.
    plugin::ShellServices::instance().clear();
}

// The first call finds nothing and the second sees the value stored in between, so the locale must
// not be remembered from one call to the next.
TEST_F(UserPreferencesTest, LocaleIsReadOnEveryCall) {
    EXPECT_EQ(UserPreferences::readLocale(), "");
    storeText(kPrefs, "locale", "de-DE");
    EXPECT_EQ(UserPreferences::readLocale(), "de-DE");
    EXPECT_EQ(plugin::hostTextEncoding(), 4);
}

TEST_F(UserPreferencesTest, FirstUseFoldersLieInTheFamilyApplicationDataFolder) {
    const std::string inbox = UserPreferences::p2pImportInboxDirectory().defaultValue().toStdString();
    const std::string history = UserPreferences::p2pImportHistoryDirectory().defaultValue().toStdString();
    const std::string contacts = UserPreferences::p2pExportContactsPath().defaultValue().toStdString();
    const std::string family = "/Vantorel Technologies/Vantorel Suite/";
    EXPECT_NE(inbox.find(family + "Inbox/"), std::string::npos) << inbox;
    // Cutting the six characters of "Inbox/" and an eight-character last folder from the other
    // path must leave the same parent, including its final slash. The contacts file is then
    // expected directly in that parent.
    EXPECT_EQ(inbox.substr(0, inbox.size() - 6), history.substr(0, history.size() - 8));
    EXPECT_EQ(contacts, inbox.substr(0, inbox.size() - 6) + "Contacts.csv");
    EXPECT_EQ(UserPreferences::geographicDisplayOrderXY().defaultValue(), true);
    EXPECT_EQ(UserPreferences::specifiedMapFrame().defaultValue(), 1);
    // Both calls must return the same object, not an equal copy, so that callers share one record.
    EXPECT_EQ(&UserPreferences::specifiedMapFrame(), &UserPreferences::specifiedMapFrame());
}

} // namespace
