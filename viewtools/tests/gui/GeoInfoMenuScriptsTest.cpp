// The user-script items of the GeoInfo menu: which entries of the shell's
// list a document's menu shows, how closing documents thins the list, and
// the scripts run through the host's "Forms" table (whose fake can fail).
#include "host/Atom.h"
#include "plugin/exported/Selectors.h"
#include "testsupport/TempFolder.h"
#include "viewtools/tests/gui/GeoInfoMenuFixture.h"

#include <filesystem>

namespace {

using namespace viewtools_gui_test;
namespace vt = vantorel::viewtools;
using vantorel::plugin::PlotwiseAddScriptMenuItem;

class GeoInfoMenuScripts : public GeoInfoMenuTest {
protected:
    // A second map file: entries belong to a document by its path.
    static std::string otherMapPath() {
        const std::string path = folder().pathOf("other-map.pdf");
        std::filesystem::copy_file(mapPath(), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // The titles of the script items of the menu built for the view.
    static std::vector<std::string> scriptTitles(host::AVDoc view) {
        host::driver::activate(view);
        std::vector<std::string> titles;
        for (const std::string& row : itemRows(vt::buildGeoInfoPopupMenu(view))) {
            const std::string name = row.substr(row.find('|') + 1);
            if (name.rfind("Pxrw:GeoJS_", 0) == 0) {
                EXPECT_EQ(name, "Pxrw:GeoJS_" + row.substr(0, row.find('|')));
                titles.push_back(row.substr(0, row.find('|')));
            }
        }
        return titles;
    }
    static std::vector<std::string> entryTitles() {
        std::vector<std::string> titles;
        for (const auto& entry : vantorel::plugin::scriptMenuItems())
            titles.push_back(entry.menuText.toStdString());
        return titles;
    }
    // The "Forms" table acquired as the plug-in's import does, with the
    // fake's counter on its script entry.
    static void acquireFormsTable() {
        ASSERT_TRUE(plugin_test::countFormsScripts());
        vantorel::plugin::formsTable =
            host::hftAcquire(host::atomFromString(host::FormsTableName), host::FormsTableVersion);
    }
};

TEST_F(GeoInfoMenuScripts, DocumentAndGlobalEntriesAfterTheWebMapItem) {
    const host::AVDoc mine = openWithGeoTool();
    const host::AVDoc other = openWithGeoTool(otherMapPath());
    PlotwiseAddScriptMenuItem(0, "Everywhere", "global();", host::AVDoc());
    PlotwiseAddScriptMenuItem(0, "Mine", "mine();", mine);
    PlotwiseAddScriptMenuItem(0, "Theirs", "theirs();", other);
    PlotwiseAddScriptMenuItem(0, "Mine", "second mine();", mine);
    EXPECT_EQ(scriptTitles(mine), (std::vector<std::string>{"Everywhere", "Mine"}));
    EXPECT_EQ(scriptTitles(other), (std::vector<std::string>{"Everywhere", "Theirs"}));
    const std::vector<std::string> rows = itemRows(vt::buildGeoInfoPopupMenu(other));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3], "Google Map it!|Pxrw:PLOTWISE_GeoInfo_GoogleMapHack");
    EXPECT_EQ(rows[6], "-|Pxrw:SEP2");

    // Closing a document takes its own entries only; the global one stays
    // with no document open.
    host::driver::close(mine);
    EXPECT_EQ(entryTitles(), (std::vector<std::string>{"Everywhere", "Theirs"}));
    host::driver::close(other);
    EXPECT_EQ(entryTitles(), (std::vector<std::string>{"Everywhere"}));
    const host::AVDoc reopened = openWithGeoTool(otherMapPath());
    EXPECT_EQ(scriptTitles(reopened), (std::vector<std::string>{"Everywhere"}));
}

TEST_F(GeoInfoMenuScripts, EveryEntryIsListedHoweverMany) {
    const host::AVDoc view = openWithGeoTool();
    std::vector<std::string> titles;
    for (int i = 0; i < 150; ++i) {
        titles.push_back("Script " + std::to_string(i));
        PlotwiseAddScriptMenuItem(0, titles.back().c_str(), "x();", i % 2 ? view : host::AVDoc());
    }
    EXPECT_EQ(scriptTitles(view), titles);
}

TEST_F(GeoInfoMenuScripts, ChosenItemRunsTheFirstScriptOfItsTitle) {
    const host::AVDoc view = openWithGeoTool();
    ASSERT_NO_FATAL_FAILURE(acquireFormsTable());
    PlotwiseAddScriptMenuItem(0, "Mark", "first();", view);
    PlotwiseAddScriptMenuItem(0, "Mark", "second();", host::AVDoc());
    rightClickChoosing(view, 150, 150, "Mark");
    EXPECT_EQ(plugin_test::formsScriptCount(), 1);
    ASSERT_EQ(host::formsScriptCalls().size(), 1u);
    EXPECT_EQ(host::formsScriptCalls()[0].document, host::avDocGetPDDoc(view));
    EXPECT_EQ(host::formsScriptCalls()[0].script, "first();");
    EXPECT_TRUE(boxTexts().empty());

    // The entries may go while the menu that offered them is kept: its item
    // runs the script the menu took.
    vantorel::plugin::scriptMenuItems().clear();
    const host::AVMenuItem kept = host::avMenuAcquireMenuItemByIndex(vt::geoInfoPopupMenu(), 4);
    EXPECT_TRUE(host::avMenuItemExecute(kept));
    host::avMenuItemRelease(kept);
    ASSERT_EQ(host::formsScriptCalls().size(), 2u);
    EXPECT_EQ(host::formsScriptCalls()[1].script, "first();");
}

TEST_F(GeoInfoMenuScripts, FailingScriptTellsTheUser) {
    const host::AVDoc view = openWithGeoTool();
    ASSERT_NO_FATAL_FAILURE(acquireFormsTable());
    plugin_test::setFormsScriptFails(true);
    PlotwiseAddScriptMenuItem(0, "Broken", "throw 1;", host::AVDoc());
    rightClickChoosing(view, 150, 150, "Broken");
    EXPECT_EQ(plugin_test::formsScriptCount(), 1);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"An error occurred calling a user defined script!"}));
}

} // namespace
