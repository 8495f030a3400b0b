// The plug-in's menus, toolbar and flyouts as the viewer layer records
// them: names, titles, icons, order and the procedures behind them.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "plugin/ShellServices.h"
#include "plugin/menus/HostMenus.h"
#include "plugin/menus/ProductMenus.h"
#include "plugin/menus/ToolbarBitmaps.h"
#include "plugin/menus/ToolbarVisibility.h"
#include "plugin/tests/ResourceArchive.h"
#include "plugin/tests/WxCatalog.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace vantorel;
using namespace vantorel::libacro;

namespace {

using Strings = std::vector<std::string>;

// Gives each test a freshly initialised host, a resource folder of its own and empty service
// slots. Tests then call initialise() themselves, so they can first change the host, the folder or
// the catalogue that the menus are built from.
class HostMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::avAppInitialize(host::AppConfig{});
        // The archive is looked up through this variable, so a test can swap archives by pointing
        // it at another folder or by replacing resource.zip in this one.
        env.set("CARTELLE_DATA", folder.path());
        plugintest::writeResourceArchive(folder.pathOf("resource.zip"));
        plugin::ShellServices::instance().clear();
    }
    // The slots outlive a test because the services are one shared instance. Some tests fill them
    // with lambdas that capture local variables by reference, and these must be gone before
    // another test could run them.
    void TearDown() override { plugin::ShellServices::instance().clear(); }

    // Replaces the test archive with the one the install folder gets, made
    // by the data generator; answers its path.
    std::string generateInstalledArchive() {
        // Standard error is joined to the output so that a failing generator's message appears in
        // the test log. A function that returns a value cannot use ASSERT, so a failure is only
        // recorded and the path is returned all the same; a caller that must stop checks
        // HasFailure.
        const std::string generator = std::string(VANTOREL_TEST_SOURCE_ROOT) + "/data/generate_app_resources.py";
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            vantorel::testing::systemPython() + " " + vantorel::testing::shellQuoted(generator) + " resources " +
            vantorel::testing::shellQuoted(folder.path()) + " 2>&1");
        EXPECT_TRUE(run.ok()) << run.output;
        return folder.pathOf("resource.zip");
    }

    // The version given here only goes into the options of installHostMenus; it does not change
    // the host. A test for an older host has to start the host with that version as well.
    static void initialise(bool drawTrackFlag = true, int version = 11) {
        HostMenuOptions options;
        options.drawTrackFlag = drawTrackFlag;
        options.hostMajorVersion = version;
        installHostMenus(options);
    }

    // Members are destroyed in reverse order, so env ends while the folder still exists.
    vantorel::testing::TempFolder folder{"host-menus"};
    vantorel::testing::ScopedEnv env;
};

// Asked of the host on each call instead of being kept, since several tests initialise the host
// again midway.
host::AVMenubar bar() {
    return host::avAppGetMenubar();
}

// The named menu; the holder keeps it alive for the test's reads.
MenuRef menu(const std::string& name) {
    // A missing menu is recorded as a failure under its name, but the empty holder is still
    // returned and the test goes on.
    MenuRef found = MenuRef::byName(bar(), name);
    EXPECT_TRUE(found) << name;
    return found;
}

// Collects the items' names in menu order. Names are the fixed identifiers that byName searches
// for, while titles can be translated or changed later. Each item is acquired by index and held by
// a MenuItemRef for one turn of the loop.
Strings itemNames(host::AVMenu menu) {
    Strings names;
    for (int i = 0; i < host::avMenuGetNumMenuItems(menu); ++i) {
        MenuItemRef item(host::avMenuAcquireMenuItemByIndex(menu, i));
        names.push_back(host::atomToString(host::avMenuItemGetName(item.get())));
    }
    return names;
}

// Titles come back as the host stores them: with the & that marks the access key, and with "-" for
// a separator.
Strings itemTitles(host::AVMenu menu) {
    Strings titles;
    for (int i = 0; i < host::avMenuGetNumMenuItems(menu); ++i) {
        MenuItemRef item(host::avMenuAcquireMenuItemByIndex(menu, i));
        titles.push_back(host::avMenuItemGetTitle(item.get()));
    }
    return titles;
}

// Lists the top-level menus from left to right, so a test can check where the product's menu was
// put among the host's own.
Strings menubarNames() {
    Strings names;
    for (int i = 0; i < host::avMenubarGetNumMenus(bar()); ++i) {
        MenuRef menu(host::avMenubarAcquireMenuByIndex(bar(), i));
        names.push_back(host::atomToString(host::avMenuGetName(menu.get())));
    }
    return names;
}

host::AVToolBar toolbar() {
    return host::avAppGetToolBarByName("PXRW:GISBar");
}

host::AVToolButton button(const char* name) {
    return host::avToolBarGetButtonByName(toolbar(), host::atomFromString(name));
}

// Which bitmap resource an icon shows (0: no icon).
int resourceOf(host::AVIcon icon) {
    // Works only for pictures of the test archive, which resourceOfBitmap can recognise by their
    // bytes. A picture from the generated archive also gives 0, so a 0 does not always mean that
    // there is no icon.
    return icon ? plugintest::resourceOfBitmap(host::avIconGetBytes(icon)) : 0;
}

int itemIcon(const std::string& name) {
    MenuItemRef item = MenuItemRef::byName(bar(), name);
    EXPECT_TRUE(item) << name;
    // A missing item gives -1 and an item without a recognised icon gives 0, so a test that
    // expects 0 still fails when the item is gone.
    return item ? resourceOf(host::avMenuItemGetIcon(item.get())) : -1;
}

std::string itemTitle(const std::string& name) {
    MenuItemRef item = MenuItemRef::byName(bar(), name);
    // No failure is recorded for a missing item here; the placeholder makes the caller's
    // comparison fail with a readable text.
    return item ? host::avMenuItemGetTitle(item.get()) : "<none>";
}

// The flyout item at an index of a button's menu.
MenuItemRef flyoutItem(const char* buttonName, int index) {
    // The returned holder is often used as a temporary. It lives to the end of the full
    // expression, so calling get() on it inside a single host call is fine, but the raw item must
    // not be kept longer than that.
    return MenuItemRef(host::avMenuAcquireMenuItemByIndex(host::avToolButtonGetMenu(button(buttonName)), index));
}

// Covers each mapped kind together with the gaps and edges around them: 0, 1, 4, 29 and -1 all
// give 2053. Two kinds may share a picture, as 5 and 20 do with 2054.
TEST(ToolbarBitmapTable, KindsMapToResourcesAndOthersToTheDefault) {
    const struct {
        int kind;
        int resource;
    } cases[] = {{2, 2044},  {3, 2056},  {5, 2054},  {10, 2048}, {12, 2052}, {13, 2088}, {16, 2050}, {17, 2059},
                 {18, 2060}, {19, 2058}, {20, 2054}, {21, 2062}, {22, 2051}, {23, 2067}, {24, 2095}, {25, 2096},
                 {26, 2097}, {27, 2049}, {28, 2057}, {1, 2053},  {0, 2053},  {4, 2053},  {29, 2053}, {-1, 2053}};
    for (const auto& c : cases)
        EXPECT_EQ(toolbarBitmapResource(c.kind), c.resource) << "kind " << c.kind;
}

TEST_F(HostMenusTest, EveryIconLoadsFromTheGeneratedArchive) {
    generateInstalledArchive();
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Runs past the last mapped kind, 28, so that 29 and 30 also show that the default picture is
    // present in the generated archive.
    for (int kind = 0; kind <= 30; ++kind) {
        const host::AVIcon icon = loadToolbarBitmap(kind);
        ASSERT_TRUE(icon) << "kind " << kind;
        EXPECT_EQ(host::avIconGetKind(icon), host::IconKind::Bmp);
        // A BMP starts with a 14-byte file header and commonly a 40-byte info header, 54 bytes
        // together; anything above that is picture data.
        EXPECT_GT(host::avIconGetBytes(icon).size(), 54u);
    }
    // Loads by resource number, without going through the table of kinds.
    for (const int resource : {2052, 2058})
        EXPECT_TRUE(loadBitmapResource(resource)) << resource;
    // A number with no member in the archive gives a null icon and not the default picture, which
    // is chosen only when a kind is mapped to a resource.
    EXPECT_FALSE(loadBitmapResource(1999));
}

// The bytes of every member of the installed archive, as unzip extracts
// them; a name the archive lacks is missing and leaves the bytes alone.
void expectMembersAsUnzipExtracts(const std::string& archive) {
    // Uses unzip as an independent reader to compare with. An ASSERT in this helper leaves only
    // the helper; the failure is recorded, but the calling test carries on.
    ASSERT_TRUE(vantorel::testing::toolAvailable("unzip")) << vantorel::testing::missingTool("unzip");
    const vantorel::testing::CommandResult list =
        vantorel::testing::runCommand("unzip -Z1 " + vantorel::testing::shellQuoted(archive));
    ASSERT_TRUE(list.ok()) << list.output;
    std::vector<std::string> members;
    // Splits the listing at line ends, and each name must end with one. For "a\nb\n" the start
    // moves from 0 to 2 to 4, giving "a" and "b", and the search from 4 finds nothing and ends the
    // loop.
    for (size_t at = 0, end; (end = list.output.find('\n', at)) != std::string::npos; at = end + 1)
        members.push_back(list.output.substr(at, end - at));
    // Without a lower bound, an empty or shortened listing would let the loop below pass with
    // little or nothing compared.
    ASSERT_GT(members.size(), 40u);
    for (const std::string& member : members) {
        // Standard error is not joined in here, unlike in the other commands, because a message
        // mixed into the output would be compared as if it were part of the member.
        const vantorel::testing::CommandResult extracted = vantorel::testing::runCommand(
            "unzip -p " + vantorel::testing::shellQuoted(archive) + " " + vantorel::testing::shellQuoted(member));
        ASSERT_TRUE(extracted.ok()) << member;
        // A new vector for each member, so that bytes left from the previous one cannot pass for a
        // successful read.
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(readResourceMember(member, bytes)) << member;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), extracted.output) << member;
    }
    std::vector<std::uint8_t> untouched{1, 2, 3};
    // The names are near misses: an unused number, the empty name, a different case and a missing
    // extension. A member has to match by its whole name, case included.
    for (const char* absent : {"1999.bmp", "", "2052.BMP", "2052"}) {
        EXPECT_FALSE(readResourceMember(absent, untouched)) << absent;
        EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3})) << absent;
    }
}

TEST_F(HostMenusTest, ResourceMembersReadAsUnzipExtractsThem) {
    // The generated archive takes the place of the test archive under the same name, so
    // readResourceMember, which is given only a member name, reads the very file that unzip is
    // given.
    const std::string archive = generateInstalledArchive();
    expectMembersAsUnzipExtracts(archive);
}

// While a ResourceArchiveScope lives, the archive may be kept between reads, but it must still
// belong to the current folder. Once the scopes have ended, a replaced file has to be noticed.
TEST_F(HostMenusTest, ArchiveReadOnceInAScopeFollowsTheFolderAndIsReadAfreshAfterIt) {
    std::vector<std::uint8_t> bytes;
    {
        const ResourceArchiveScope scope;
        // A second scope inside the first, as happens when one function that opens a scope calls
        // another; reading must work the same with both alive.
        const ResourceArchiveScope nested;
        ASSERT_TRUE(readResourceMember("2052.bmp", bytes));
        EXPECT_EQ(plugintest::resourceOfBitmap(bytes), 2052);
        vantorel::testing::TempFolder other{"host-menus-other"};
        env.set("CARTELLE_DATA", other.path());  // an install folder without the archive
        // The archive of the first folder has already been read, but it must not answer for a
        // folder that has none.
        EXPECT_FALSE(readResourceMember("2058.bmp", bytes));
        // The failed read left the vector alone, so it still holds the picture read before.
        EXPECT_EQ(plugintest::resourceOfBitmap(bytes), 2052);
        env.set("CARTELLE_DATA", folder.path());
        // Back in the first folder and still within the same scopes, the whole archive must be
        // readable again after the failed attempt.
        expectMembersAsUnzipExtracts(folder.pathOf("resource.zip"));
    }
    // Replaced at the same place once the scope has ended: the new pictures.
    const std::string archive = generateInstalledArchive();
    ASSERT_TRUE(readResourceMember("2052.bmp", bytes));
    // The generated picture is not one that resourceOfBitmap knows, so it gives 0. Had the earlier
    // archive been kept past its scope, this would be 2052.
    EXPECT_EQ(plugintest::resourceOfBitmap(bytes), 0);
    {
        // A scope opened after the replacement starts from the new file and not from what an
        // earlier scope had read.
        const ResourceArchiveScope scope;
        expectMembersAsUnzipExtracts(archive);
    }
}

TEST_F(HostMenusTest, ToolbarButtonsInOrderWithIconsLabelsHelpAndModes) {
    initialise();
    ASSERT_TRUE(toolbar());
    EXPECT_EQ(host::avToolBarGetTitle(toolbar()), "Vantorel Cart&elle");
    // The host keeps a position for each value of this flag, and both must be registered alike.
    for (const bool external : {true, false}) {
        host::AVToolBarPosition position;
        // Set to the opposite of what is expected, so that the check below passes only if the call
        // really wrote the field.
        position.hidden = true;
        ASSERT_TRUE(host::avAppGetToolBarPosition("PXRW:GISBar", external, &position));
        EXPECT_TRUE(position.docked);
        EXPECT_EQ(position.stack, host::ToolBarAtEnd);
        EXPECT_EQ(position.offset, host::ToolBarAtEnd);
        EXPECT_FALSE(position.hidden);
    }

    // Listed in toolbar order, because the loop compares by index. Buttons with a label have
    // display mode 3; the separator and the two buttons without a label have 2.
    const struct {
        const char* name;
        int resource;
        const char* label;
        const char* help;
        int mode;
    } expected[] = {
        {"PXRW:GeoTool", 2053, "GeoTool",
         "GeoTool - Locks/Unlocks Coordinates, Google Map It and Launches Other Cartelle Tools.", 3},
        {"PXRW:PLOTWISE_Zoom_Button", 2056, "GeoLocator",
         "GeoLocator - Shows and Finds Coordinates and Provides Ability to Modify Coordinate System Displays.", 3},
        {"PXRW:CartelleX", 2057, "Identify", "Identify - Identify geographic features by clicking on them.", 3},
        {"PXRW:PLOTWISE_MEASURE_Button", 2052, "GeoMeasure", "GeoMeasure - Measures Length or Area.", 3},
        {"PXRW:PLOTWISE_GPS_Button", 2054, "GeoTrack",
         "GeoTrack - Displays the Current Position of an Attached GPS Device.", 3},
        {"PXRW:Sep", 0, "", "", 2},
        {"PXRW:PREFS", 2051, "", "Preferences - Allows you to set preferences for Vantorel Toolbar functionality.", 2},
        {"PXRW:KVX_HELP", 2048, "", "Vantorel Toolbar Help.", 2},
    };
    // The counts must agree before the loop, since each row of the table is used as a button
    // index.
    ASSERT_EQ(host::avToolBarGetNumButtons(toolbar()), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const auto& e = expected[i];
        const host::AVToolButton b = host::avToolBarGetButtonByIndex(toolbar(), i);
        // Adds the button's name to any failure in this turn; the checks share their lines across
        // all the buttons, so a line alone would not tell which one failed.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(host::atomToString(host::avToolButtonGetName(b)), e.name);
        EXPECT_EQ(resourceOf(host::avToolButtonGetIcon(b)), e.resource);
        EXPECT_EQ(host::avToolButtonGetLabelText(b), e.label);
        EXPECT_EQ(host::avToolButtonGetHelpText(b), e.help);
        EXPECT_EQ(host::avToolButtonGetDisplayMode(b), e.mode);
        // Index 5 is PXRW:Sep in the table above. If a button is added or moved, this index and
        // the one in the next line have to follow.
        EXPECT_EQ(host::avToolButtonIsSeparator(b), i == 5);
        EXPECT_EQ(host::avToolButtonIsLongOnly(b), i != 5);
        if (*e.label) {
            EXPECT_EQ(host::avToolButtonGetLabelPriority(b), 600);
        }
    }

    const host::AVMenu measure = host::avToolButtonGetMenu(button("PXRW:PLOTWISE_MEASURE_Button"));
    ASSERT_TRUE(measure);
    EXPECT_EQ(host::atomToString(host::avMenuGetName(measure)), "PLOTWISE:Measure");
    EXPECT_EQ(host::avMenuGetTitle(measure), "GeoMeasure");
    // The first flyout item bears the name of the button itself, so the same string finds a button
    // in one lookup and a menu item in another.
    EXPECT_EQ(itemNames(measure), (Strings{"PXRW:PLOTWISE_MEASURE_Button", "PXRW:PLOTWISE_MEASURE_AREA_Button"}));
    EXPECT_EQ(itemTitles(measure), (Strings{"Measure Length", "Measure Area"}));
    EXPECT_EQ(resourceOf(host::avMenuItemGetIcon(flyoutItem("PXRW:PLOTWISE_MEASURE_Button", 0).get())), 2052);
    EXPECT_EQ(resourceOf(host::avMenuItemGetIcon(flyoutItem("PXRW:PLOTWISE_MEASURE_Button", 1).get())), 2059);

    const host::AVMenu gps = host::avToolButtonGetMenu(button("PXRW:PLOTWISE_GPS_Button"));
    ASSERT_TRUE(gps);
    EXPECT_EQ(host::atomToString(host::avMenuGetName(gps)), "PXRW:GPS");
    EXPECT_EQ(host::avMenuGetTitle(gps), "Cartelle GPS");
    EXPECT_EQ(itemNames(gps), (Strings{"PXRW:PLOTWISE_GPS", "PXRW:PLOTWISE_GPS_FLAG"}));
    // "Hide Flag" and picture 2058 (kind 19) follow from initialise() drawing the track flag by
    // default; with the flag off, the second item differs.
    EXPECT_EQ(itemTitles(gps), (Strings{"Start GPS Track", "Hide Flag"}));
    // The button itself shows 2054, while its first flyout item shows the start picture, 2060,
    // which belongs to kind 18.
    EXPECT_EQ(resourceOf(host::avMenuItemGetIcon(flyoutItem("PXRW:PLOTWISE_GPS_Button", 0).get())), 2060);
    EXPECT_EQ(resourceOf(host::avMenuItemGetIcon(flyoutItem("PXRW:PLOTWISE_GPS_Button", 1).get())), 2058);
}

TEST_F(HostMenusTest, ProductMenuSitsBeforeToolsWithItsSubmenusInOrder) {
    initialise();
    // The product's menu goes directly before "Tools"; the other names are the host's own and must
    // keep their order.
    EXPECT_EQ(menubarNames(), (Strings{"File", "Edit", "View", "PXRW:ZVQ", "Tools", "Help"}));
    const MenuRef product = menu("PXRW:ZVQ");
    EXPECT_EQ(host::avMenuGetTitle(product.get()), "Vanto&rel");
    // Names and titles are compared as whole lists, so that an extra, missing or moved entry fails
    // as well. The titles below show which entries are separators ("-") and which have no text at
    // all.
    EXPECT_EQ(itemNames(product.get()), (Strings{"PXRW:CartelleToolbar", "PXRW:DummyTop", "PXRW:DBSep",
                                                 "PXRW:BottomTop", "PXRW:SepProperties", "PXRW:GeoProperties"}));
    EXPECT_EQ(itemTitles(product.get()),
              (Strings{"&Vantorel Toolbar", "", "-", "", "-", "Cartelle File &Properties"}));

    // Searching by name from the menubar also finds submenus, so a nested menu needs no walk
    // through its parents.
    const MenuRef sub = menu("PXRW:CartelleToolbarSub");
    EXPECT_EQ(host::avMenuGetTitle(sub.get()), "Vanto&rel");
    EXPECT_EQ(itemNames(sub.get()), (Strings{"PXRW:KRLQ_GeoTool", "PXRW:KRLQ_GeoLoc", "PXRW:KRLQOpenCartelle",
                                             "PXRW:KRLQMapFrames", "PXRW:KRLQM", "PXRW:KRLQTrack"}));
    EXPECT_EQ(itemTitles(sub.get()), (Strings{"Geo&Tool", "Geo&Locator", "&Identify", "&Map Frames...", "Geo&Measure",
                                              "GeoTr&ack"}));
    // Entries show the same pictures as their counterparts on the toolbar, for instance 2053 for
    // GeoTool and 2059 for measuring an area. The map frames entry is not in the list, so its icon
    // is not checked here.
    const struct {
        const char* item;
        int resource;
    } icons[] = {{"PXRW:KRLQ_GeoTool", 2053}, {"PXRW:KRLQ_GeoLoc", 2056}, {"PXRW:KRLQOpenCartelle", 2057},
                 {"PXRW:KRLQM", 2052},        {"PXRW:KRLQTrack", 2054},   {"PXRW:KRLQMLength", 2052},
                 {"PXRW:KRLQMArea", 2059},    {"PXRW:KRLQStartTrack", 2060}, {"PXRW:KRLQHideGPSFlag", 2058}};
    for (const auto& c : icons)
        EXPECT_EQ(itemIcon(c.item), c.resource) << c.item;

    const MenuRef measure = menu("PXRW:KRLQMeasure");
    EXPECT_EQ(host::avMenuGetTitle(measure.get()), "GeoMeasure");
    // These titles carry an access key, unlike those of the toolbar flyout: "Measure &Length" here
    // and "Measure Length" there.
    EXPECT_EQ(itemTitles(measure.get()), (Strings{"Measure &Length", "Measure &Area"}));
    const MenuRef track = menu("PXRW:KRLQTrackSub");
    EXPECT_EQ(host::avMenuGetTitle(track.get()), "GeoTrack");
    EXPECT_EQ(itemTitles(track.get()), (Strings{"&Start GPS Track", "&Hide Flag"}));
}

TEST_F(HostMenusTest, PreferencesAboutAndHelpItemsGoIntoTheHostsMenus) {
    initialise();
    const MenuRef prefs = menu("Prefs");
    // The preferences entry is expected last in the host's menu, after whatever the host already
    // has there.
    EXPECT_EQ(itemNames(prefs.get()).back(), "PXRW:HYXPREFS_Annot");
    EXPECT_EQ(itemTitle("PXRW:HYXPREFS_Annot"), "&Vantorel...");

    const MenuRef extensions = menu("AboutExtensions");
    ASSERT_FALSE(itemNames(extensions.get()).empty());
    // In the extensions menu the maker's entry comes first instead. The submenu it opens has the
    // same name as the entry, so that string is valid for MenuItemRef::byName and for
    // MenuRef::byName alike.
    EXPECT_EQ(itemNames(extensions.get()).front(), "PXRW:ZVQAbout");
    EXPECT_EQ(itemTitles(extensions.get()).front(), "&Vantorel Technologies, Inc.");
    const MenuRef about = menu("PXRW:ZVQAbout");
    EXPECT_EQ(itemNames(about.get()), (Strings{"PXRW:DBSep", "PXRW:AboutQDX"}));
    EXPECT_EQ(itemTitle("PXRW:AboutQDX"), "Toolbar...");

    const MenuRef help = menu("Help");
    // The whole list is compared because the position counts: the help entry and its two
    // separators stand between the host's AboutExtensions and endAboutPlugInGroup items.
    EXPECT_EQ(itemNames(help.get()), (Strings{"AboutExtensions", "PXRW:aboutSep", "PXRW:AboutPLOTWISE",
                                              "PXRW:aboutSep2", "endAboutPlugInGroup"}));
    EXPECT_EQ(itemTitle("PXRW:AboutPLOTWISE"), "Vantorel Help");
    const MenuRef helpMenu = menu("PXRW:HelpMenu");
    EXPECT_EQ(host::avMenuGetTitle(helpMenu.get()), "Vantorel Help");
    EXPECT_EQ(itemNames(helpMenu.get()), (Strings{"PXRW:Helpqdxforacro"}));
    EXPECT_EQ(itemTitle("PXRW:Helpqdxforacro"), "Toolbar Help...");
}

TEST_F(HostMenusTest, TitlesGoThroughTheCatalogueExceptTheFixedProductName) {
    // The product's German catalogue, compiled as the build compiles it.
    const std::string po = std::string(VANTOREL_TEST_SOURCE_ROOT) + "/data/locale/de_DE/plotwise.po";
    const std::string mo = folder.pathOf("de_DE/LC_MESSAGES/plotwise.mo");
    // Writing a small file creates the folders, which msgfmt does not do for its output. The
    // layout, language then LC_MESSAGES then domain, is the one wxWidgets searches below a lookup
    // prefix.
    folder.write("de_DE/LC_MESSAGES/.keep", "");
    const vantorel::testing::CommandResult compiled = vantorel::testing::runCommand(
        "msgfmt --check -o " + vantorel::testing::shellQuoted(mo) + " " + vantorel::testing::shellQuoted(po) + " 2>&1");
    ASSERT_TRUE(compiled.ok()) << vantorel::testing::missingTool("msgfmt") << compiled.output;
    // Catalogues need wx's base library running (no windows).
    const wxInitializer wxBase;
    ASSERT_TRUE(wxBase.IsOk());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder.path()));
    // wxTranslations::Set takes ownership of the object, so it is created with new and not deleted
    // here; setting null further down destroys it, while wx is still initialised.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    // The language has to be set before AddCatalog, which uses it to choose the file to load.
    translations->SetLanguage("de_DE");
    ASSERT_TRUE(translations->AddCatalog("plotwise"));

    // The catalogue must be in place by now, because the titles are translated while the menus and
    // the toolbar are being built.
    initialise();
    // The titles are copied into strings before the catalogue is removed, so a failing comparison
    // cannot leave it behind for later tests.
    const std::string help = itemTitle("PXRW:Helpqdxforacro");
    const std::string about = itemTitle("PXRW:AboutQDX");
    const std::string toolbarTitle = host::avToolBarGetTitle(toolbar());
    const std::string identify = itemTitle("PXRW:KRLQOpenCartelle");
    const std::string mapFrames = itemTitle("PXRW:KRLQMapFrames");
    wxTranslations::Set(nullptr);

    EXPECT_EQ(help, "Toolbar-Hilfe...");
    EXPECT_EQ(about, "Toolbar...");
    EXPECT_EQ(mapFrames, "&Kartenrahmen...");
    // Titles the catalogue does not hold stay as they are; names never change.
    EXPECT_EQ(toolbarTitle, "Vantorel Cart&elle");
    EXPECT_EQ(identify, "&Identify");
    EXPECT_EQ(itemTitle("PXRW:KRLQ_GeoTool"), "Geo&Tool");
}

TEST_F(HostMenusTest, TextObjectsAndNotificationRecords) {
    // An empty string makes no host text; a text lives until its last release.
    auto* empty = new ASTextObj(wxString());
    // The object exists with one reference even though it has no host text, so get() may give null
    // and callers have to allow for that.
    EXPECT_FALSE(empty->get());
    EXPECT_EQ(empty->refCount(), 1u);
    EXPECT_TRUE(empty->release());
    // The literal is split before the "e" because a hexadecimal escape takes in every hex digit
    // that follows; joined up, \x9Fe would be read as one escape.
    auto* text = new ASTextObj(wxString::FromUTF8("Gr\xC3\xB6\xC3\x9F" "e"));
    EXPECT_EQ(host::textUtf8(text->get()), "Gr\xC3\xB6\xC3\x9F" "e");
    // The map character lies above U+FFFF and takes two UTF-16 units, so the joined text also
    // shows that such a pair stays whole.
    const host::TextObj wide = hostTextFromWide(u" \U0001F5FA");
    concatHostText(text->get(), wide);
    // The append changes the first text in place and leaves the second one with the caller, who
    // destroys it on the next line.
    EXPECT_EQ(host::textUtf16(text->get()), u"Gr\u00F6\u00DFe \U0001F5FA");
    host::textDestroy(wide);
    // The count goes from 1 to 2 here, so the first release gives false with one reference left,
    // and the second gives true as the last one goes. After that the pointer must not be used.
    text->addRef();
    EXPECT_FALSE(text->release());
    EXPECT_TRUE(text->release());

    // A record unregisters exactly what it registered.
    int calls = 0;
    // The extension id is an arbitrary address that only identifies the registration. The lambda
    // captures nothing, so it can serve as a plain callback, and reaches the counter through the
    // data pointer.
    const ManagedAVAppNotification record{host::notify::AppStarted,
                                          host::ExtensionId{reinterpret_cast<void*>(0x5eed)},
                                          [](const host::Notification&, void* count) { ++*static_cast<int*>(count); },
                                          &calls};
    record.registerWithHost();
    host::notifyBroadcast(host::Notification{});
    record.unregisterFromHost();
    // A second broadcast after unregistering must not be counted: the total stays 1, where a
    // leftover registration would make it 2.
    host::notifyBroadcast(host::Notification{});
    EXPECT_EQ(calls, 1);
}

TEST_F(HostMenusTest, FlagItemsFollowTheTrackFlagPreference) {
    // With the flag off, both flag items offer to show it, using kind 20's picture, 2054, instead
    // of kind 19's 2058.
    initialise(false);
    EXPECT_EQ(itemTitle("PXRW:KRLQHideGPSFlag"), "S&how Flag");
    EXPECT_EQ(itemIcon("PXRW:KRLQHideGPSFlag"), 2054);  // kind 20
    // The holder is kept across the change of title, so the last check shows that the existing
    // item is retitled and not replaced by a new one.
    const MenuItemRef flag = flyoutItem("PXRW:PLOTWISE_GPS_Button", 1);
    EXPECT_EQ(host::avMenuItemGetTitle(flag.get()), "Show Flag");
    EXPECT_EQ(resourceOf(host::avMenuItemGetIcon(flag.get())), 2054);

    // The GPS tool retitles the flyout's flag item when it toggles the flag.
    const TextHolder title("Hide Flag");
    setGpsFlagMenuTitle(title.get());
    EXPECT_EQ(host::avMenuItemGetTitle(flag.get()), "Hide Flag");
}

TEST_F(HostMenusTest, ToolbarItemOnlyBelowHostVersionTen) {
    // Covers both sides of the limit: 9 gets the extra item, 10 is the first version without it.
    for (const int version : {9, 10, 11}) {
        SCOPED_TRACE(version);
        host::AppConfig config;
        config.majorVersion = version;
        // Starting the host again discards the menus of the previous turn; otherwise the item made
        // for version 9 would still be there when version 10 is checked.
        host::avAppInitialize(config);
        initialise(true, version);
        const MenuRef sub = menu("PXRW:CartelleToolbarSub");
        const Strings names = itemNames(sub.get());
        const bool older = version < 10;
        // The six usual entries, plus a separator and the toolbar item on an older host.
        EXPECT_EQ(names.size(), older ? 8u : 6u);
        EXPECT_EQ(std::count(names.begin(), names.end(), "PXRW:SEP002"), older ? 1 : 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "PXRW:ZELKShow"), older ? 1 : 0);
        if (older) {
            EXPECT_EQ(names[6], "PXRW:SEP002");
            EXPECT_EQ(itemTitle("PXRW:ZELKShow"), "Show &Vantorel Toolbar");
        }
    }
}

// The toolbar's registered position says hidden (in a host's own window,
// the view the host's "Toolbars" entries flip).
bool toolbarHidden(const char* name = "PXRW:GISBar") {
    host::AVToolBarPosition position;
    // A toolbar the host has no position for also gives false, the same answer as for one that is
    // shown.
    return host::avAppGetToolBarPosition(name, true, &position) && position.hidden;
}

// The item that shows or hides the toolbar, asked for its mark first as the
// host does before showing the menu; none below version 10 means a fault.
MenuItemRef openedToolbarItem() {
    MenuItemRef item = MenuItemRef::byName(bar(), "PXRW:ZELKShow");
    EXPECT_TRUE(item);
    if (item) {
        // Asking for the mark is also what brings the item's title up to date, so tests call this
        // helper before they compare a title. The item itself stays unmarked; its state shows in
        // the title alone.
        EXPECT_FALSE(host::avMenuItemIsMarked(item.get()));
    }
    return item;
}

// A version 9 host with another toolbar made before the plug-in's, so that
// the plug-in's entry is not the first of "Toolbars".
void startVersion9Host() {
    host::AppConfig config;
    // This sets the host's own version only. The tests then pass 9 to initialise as well, so that
    // the plug-in adds its toolbar item.
    config.majorVersion = 9;
    host::avAppInitialize(config);
    host::avToolBarNew("Other", "Other");
}

TEST_F(HostMenusTest, ToolbarItemRunsTheHostsToolbarsEntryOrDoesNothingWithoutIt) {
    // Each row takes away a different part of what the item needs: nothing, the whole "Toolbars"
    // submenu item, or just this toolbar's entry in it.
    const struct {
        const char* what;
        const char* removed;  // the host item taken out first; none: nothing
        bool entry;
    } cases[] = {
        {"with the entry", nullptr, true},
        {"without the Toolbars item", "Toolbars", false},
        {"without an entry titled as the toolbar", "Toolbars:PXRW:GISBar", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startVersion9Host();
        initialise(true, 9);
        if (c.removed) {
            // The host names an entry "Toolbars:" followed by the toolbar's name, which is why the
            // third case contains two colons.
            MenuItemRef removed = MenuItemRef::byName(bar(), c.removed);
            ASSERT_TRUE(removed);
            host::avMenuItemRemove(removed.get());
        }
        EXPECT_EQ(bool(findToolbarMenuItem()), c.entry);
        const MenuItemRef item = openedToolbarItem();
        ASSERT_TRUE(item);
        // The place of the & tells the titles apart: "Show &Vantorel Toolbar" is the title the
        // item is built with, while "&Show" and "&Hide" are set once the host's entry has been
        // found.
        EXPECT_EQ(host::avMenuItemGetTitle(item.get()), c.entry ? "&Hide Vantorel Toolbar" : "Show &Vantorel Toolbar");

        // Executing succeeds even when the host's entry is missing; the procedure then runs
        // without changing anything.
        ASSERT_TRUE(host::avMenuItemExecute(item.get()));
        EXPECT_EQ(toolbarHidden(), c.entry);
        // The other toolbar's entry comes first in the list, so a search that simply took the
        // first entry would hide this one instead.
        EXPECT_FALSE(toolbarHidden("Other"));
        // Opened again, because the title changes when the item is asked for its mark and not when
        // it is executed. Without an entry, it keeps the title it was built with.
        openedToolbarItem();
        EXPECT_EQ(host::avMenuItemGetTitle(item.get()), c.entry ? "&Show Vantorel Toolbar" : "Show &Vantorel Toolbar");
    }
}

TEST_F(HostMenusTest, ToolbarHiddenThroughTheHostsMenuIsShownAgainByTheItem) {
    startVersion9Host();
    initialise(true, 9);
    const MenuItemRef entry = MenuItemRef::byName(bar(), "Toolbars:PXRW:GISBar");
    ASSERT_TRUE(entry);
    // Hides the toolbar without involving the plug-in's item, which must therefore read the
    // current state from the host instead of keeping a note of its own.
    ASSERT_TRUE(host::avMenuItemExecute(entry.get()));
    ASSERT_TRUE(toolbarHidden());

    const MenuItemRef item = openedToolbarItem();
    EXPECT_EQ(host::avMenuItemGetTitle(item.get()), "&Show Vantorel Toolbar");
    ASSERT_TRUE(host::avMenuItemExecute(item.get()));
    EXPECT_FALSE(toolbarHidden());
    // The mark on the host's entry stands for a visible toolbar, so running the plug-in's item has
    // to bring back the mark as well as the toolbar.
    EXPECT_TRUE(host::avMenuItemIsMarked(entry.get()));
    openedToolbarItem();
    EXPECT_EQ(host::avMenuItemGetTitle(item.get()), "&Hide Vantorel Toolbar");
}

TEST_F(HostMenusTest, ToolbarItemFindsTheEntryOfALongTranslatedTitle) {
    // UTF-8 longer than the part of an entry's title compared, within the
    // host's limit for a toolbar's title.
    std::string title = "Vantorel-Kartenleiste f\xC3\xBCr Gr\xC3\xBCnfl\xC3\xA4" "chen ";
    // Each turn adds the two bytes of one letter, so when the loop runs it stops one or two bytes
    // past the compared length. With a limit of 60, for example, a 59-byte title would grow to 61.
    while (title.size() <= kToolbarEntryTitleBytes)
        title += "\xC3\xBC";
    // Stops the test here if either constant changes so that no title fits between the two limits.
    ASSERT_LE(title.size(), host::MaxToolBarTitleBytes);
    // The catalogue must live as long as the test, since the item's title is looked up anew each
    // time the menu is opened and not only when it is built.
    const WxCatalog catalog("plotwise", {{"Vantorel Cart&elle", title},
                                         {"&Hide Vantorel Toolbar", "Leiste &ausblenden"},
                                         {"&Show Vantorel Toolbar", "Leiste &einblenden"}});
    ASSERT_EQ(catalog.failure(), "");
    startVersion9Host();
    initialise(true, 9);
    // Checks that the host kept the title whole, so that what follows tests the comparison with a
    // long title and not with one that was cut.
    ASSERT_EQ(host::avToolBarGetTitle(toolbar()), title);

    const MenuItemRef item = openedToolbarItem();
    EXPECT_EQ(host::avMenuItemGetTitle(item.get()), "Leiste &ausblenden");
    ASSERT_TRUE(host::avMenuItemExecute(item.get()));
    EXPECT_TRUE(toolbarHidden());
    openedToolbarItem();
    EXPECT_EQ(host::avMenuItemGetTitle(item.get()), "Leiste &einblenden");
}

TEST_F(HostMenusTest, SecondInitialisationReusesTheProductMenuAndToolbar) {
    initialise();
    const host::AVToolBar first = toolbar();
    // Holding the old menu through the second call keeps it alive, so an equal pointer afterwards
    // means the same menu and not a new one at a reused address.
    const MenuRef product = menu("PXRW:ZVQ");
    initialise();
    EXPECT_EQ(toolbar(), first);
    EXPECT_EQ(MenuRef::byName(bar(), "PXRW:ZVQ").get(), product.get());
    const Strings names = menubarNames();
    // An equal pointer alone would not reveal a second menu of the same name behind the first, so
    // the names are counted too.
    EXPECT_EQ(std::count(names.begin(), names.end(), "PXRW:ZVQ"), 1);
    // The second round finds the maker's About submenu as well.
    const MenuRef extensions = menu("AboutExtensions");
    const Strings aboutItems = itemNames(extensions.get());
    EXPECT_EQ(std::count(aboutItems.begin(), aboutItems.end(), "PXRW:ZVQAbout"), 1);
}

TEST_F(HostMenusTest, ProceduresReachTheServiceSlots) {
    initialise();
    // Empty slots: the tools are disabled and pressing runs nothing.
    EXPECT_FALSE(host::avToolButtonIsEnabled(button("PXRW:GeoTool")));
    // A disabled button refuses to execute and gives false, which differs from a procedure that
    // runs and does nothing.
    EXPECT_FALSE(host::avToolButtonExecute(button("PXRW:GeoTool")));
    EXPECT_FALSE(host::avMenuItemIsEnabled(MenuItemRef::byName(bar(), "PXRW:KRLQMapFrames").get()));

    auto& services = plugin::ShellServices::instance();
    Strings ran;
    // Whether a tool is enabled and what it does are separate slots. The GeoTool button needs this
    // one before it can run, while the measuring items below run without such a slot being filled
    // here.
    services.geoToolEnabled = [] { return true; };
    // The lambdas write into a local list by reference. They stay in the shared services until
    // TearDown clears them, and must not be run once this test's body has ended.
    services.geoToolExecute = [&] { ran.push_back("geoTool"); };
    services.measureLength = [&] { ran.push_back("length"); };
    services.measureArea = [&] { ran.push_back("area"); };
    services.measureAreaMarked = [] { return true; };
    services.toggleGpsFlag = [&] { ran.push_back("flag"); };
    services.preferencesDialog = [&] { ran.push_back("prefs"); };
    services.mapframeManagerEnabled = [] { return true; };
    services.openMapframeManager = [&] { ran.push_back("frames"); };

    EXPECT_TRUE(host::avToolButtonExecute(button("PXRW:GeoTool")));
    // Tools are started from different places, the toolbar, the product's menu and the flyouts, to
    // show that these lead to the same slots. The order of the calls is the order expected in the
    // list at the end.
    EXPECT_TRUE(host::avMenuItemExecute(MenuItemRef::byName(bar(), "PXRW:KRLQMArea").get()));
    EXPECT_TRUE(host::avMenuItemIsMarked(flyoutItem("PXRW:PLOTWISE_MEASURE_Button", 1).get()));
    // The slot that marks the area item must not affect its neighbour; the length item's own slot
    // is empty, which counts as unmarked.
    EXPECT_FALSE(host::avMenuItemIsMarked(flyoutItem("PXRW:PLOTWISE_MEASURE_Button", 0).get()));
    EXPECT_TRUE(host::avMenuItemExecute(flyoutItem("PXRW:PLOTWISE_MEASURE_Button", 0).get()));
    EXPECT_TRUE(host::avMenuItemExecute(flyoutItem("PXRW:PLOTWISE_GPS_Button", 1).get()));
    EXPECT_TRUE(host::avToolButtonExecute(button("PXRW:PREFS")));
    // The toolbar button and the entry in the host's preferences menu share one slot, which is why
    // "prefs" is expected twice in a row.
    EXPECT_TRUE(host::avMenuItemExecute(MenuItemRef::byName(bar(), "PXRW:HYXPREFS_Annot").get()));
    EXPECT_TRUE(host::avMenuItemExecute(MenuItemRef::byName(bar(), "PXRW:AboutQDX").get()));
    EXPECT_TRUE(host::avToolButtonExecute(button("PXRW:KVX_HELP")));
    EXPECT_TRUE(host::avMenuItemExecute(MenuItemRef::byName(bar(), "PXRW:Helpqdxforacro").get()));
    EXPECT_TRUE(host::avMenuItemIsEnabled(MenuItemRef::byName(bar(), "PXRW:KRLQMapFrames").get()));
    EXPECT_TRUE(host::avMenuItemExecute(MenuItemRef::byName(bar(), "PXRW:KRLQMapFrames").get()));
    // About and help show windows only once wx runs (the window tests).
    EXPECT_EQ(ran, (Strings{"geoTool", "area", "length", "flag", "prefs", "prefs", "frames"}));

    // Without an open document the properties item stays disabled.
    EXPECT_FALSE(host::avMenuItemIsEnabled(MenuItemRef::byName(bar(), "PXRW:GeoProperties").get()));
}

TEST_F(HostMenusTest, MissingPicturesLeaveItemsAndButtonsWithoutIcons) {
    // This folder is not created, so no archive can be found there.
    env.set("CARTELLE_DATA", folder.pathOf("nowhere"));
    initialise();
    // The same count as with pictures: a failed load costs a button its icon but not its place on
    // the toolbar.
    EXPECT_EQ(host::avToolBarGetNumButtons(toolbar()), 8);
    EXPECT_FALSE(host::avToolButtonGetIcon(button("PXRW:GeoTool")));
    // The 0 stands for an item that exists without an icon; a missing item would give -1.
    EXPECT_EQ(itemIcon("PXRW:KRLQ_GeoTool"), 0);
}

TEST_F(HostMenusTest, MissingHostMenusAreLeftOut) {
    // A host without "Prefs", "AboutExtensions", "Help" and "Tools".
    for (const char* name : {"Prefs", "AboutExtensions", "Help", "Tools"}) {
        // Removes the menus after the host has started but before the plug-in adds its own, so the
        // plug-in meets a host that lacks them from the beginning.
        MenuRef gone = MenuRef::byName(bar(), name);
        ASSERT_TRUE(gone) << name;
        host::avMenuRemove(gone.get());
    }
    initialise();
    EXPECT_FALSE(MenuItemRef::byName(bar(), "PXRW:HYXPREFS_Annot"));
    EXPECT_FALSE(MenuItemRef::byName(bar(), "PXRW:AboutQDX"));
    EXPECT_FALSE(MenuRef::byName(bar(), "PXRW:HelpMenu"));
    // Without "Tools" there is nothing to be placed before, so the product's menu goes to the end
    // of the menubar.
    EXPECT_EQ(menubarNames().back(), "PXRW:ZVQ");
    EXPECT_EQ(host::avToolBarGetNumButtons(toolbar()), 8);
}

} // namespace
