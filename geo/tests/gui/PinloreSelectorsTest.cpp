// geo's exported table as pinlore uses it: geo.api, the pinlore stand-in and
// the 3-D tables stand-in loaded by the host's loader into one process; the
// stand-in acquired "PXRW:PLOTWISE:HFT" at its import and the test calls
// geo's entries through it ("TEST:PINLORE:CALLS"). The map is the GDAL-made
// UTM 33 N map of MapViewFixture.h, opened in the host, so that geo's own
// document manager caches it. Conversions against cs2cs; boxes through the
// process's dialog seam; the 3-D entries against the 3-D stand-in's records.
//
// The cases the exported table's in-process tests prove in full are here
// only as far as they show that the call crosses the modules and answers.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/HFT.h"
#include "host/PlugInLoader.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/tests/ModelRotation.h"
#include "plugin/tests/modules/StandInTables.h"
#include "plugin/tests/support/MapHalves.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>
#include <wx/modalhook.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::LoadedGeo;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::geokit::Mapframe;
using vantorel::libacro::AVDocManager;

host::FixedPoint pagePoint(double x, double y) { return {host::fixedFromDouble(x), host::fixedFromDouble(y)}; }

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// geo.api with both stand-ins, loaded; the stand-ins' tables acquired.
struct LoadedModules : LoadedGeo {
    host::HFT calls;
    host::HFT pinloreRecord;
    host::HFT threeDRecord;

    LoadedModules(Problems& problems, const World& world = World())
        : LoadedGeo(problems, world, [&problems](Session& session) {
              session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
              session.addModule(VANTOREL_TEST_THREED_MODULE, "threed.api", problems);
          }) {
        problems.equal("loaded", std::to_string(loader.loaded().size()), "3");
        calls = host::hftAcquire(host::atomFromString(stand_in::kPinloreCallsTable), 0);
        pinloreRecord = host::hftAcquire(host::atomFromString(stand_in::kPinloreRecordTable), 0);
        threeDRecord = host::hftAcquire(host::atomFromString(stand_in::kThreeDRecordTable), 0);
        problems.check("the stand-ins' tables", calls && pinloreRecord && threeDRecord);
        problems.check("pinlore took geo's table: " + record(),
                       record().find("no PXRW:PLOTWISE:HFT") == std::string::npos);
    }

    // geo's entry of the selector as the stand-in calls it.
    template <std::uint32_t Selector>
    typename stand_in::Plotwise<Selector>::Proc geo() const {
        return reinterpret_cast<typename stand_in::Plotwise<Selector>::Proc>(host::hftGetEntry(calls, Selector));
    }
    template <class Proc>
    Proc entry(host::HFT table, std::uint32_t selector) const {
        return reinterpret_cast<Proc>(host::hftGetEntry(table, selector));
    }
    std::string record() const {
        return pinloreRecord ? entry<stand_in::RecordTextProc>(pinloreRecord, 1)() : std::string();
    }
    const std::vector<plugin_test::AcroInterfaceCall>& threeDCalls() const {
        return entry<stand_in::ThreeDCallsProc>(threeDRecord, 1)();
    }

    // geo's own document manager, handed out by entry 21 through the stand-in.
    AVDocManager* manager() const {
        AVDocManager* found = nullptr;
        return geo<21>()(&found) ? found : nullptr;
    }
    // The first map frame of the view's first page in geo's manager.
    Mapframe* firstMapframe(host::AVDoc view) const {
        AVDocManager* documents = manager();
        auto* document = documents ? documents->geoDocForAVDoc(view) : nullptr;
        auto* page = document ? document->page(0) : nullptr;
        return page && page->mapframeCount() > 0 ? &page->mapframe(0) : nullptr;
    }
};

class PinloreSelectorsTest : public plugin_test::MapViewTest {};

TEST_F(PinloreSelectorsTest, ConversionsCrossTheModulesAsCs2csHasThem) {
    inChild([](Problems& problems) {
        LoadedModules modules(problems);
        const host::AVDoc view = openMap();
        const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
        const std::int32_t pageCount = host::pdDocPageCount(host::avDocGetPDDoc(view));

        std::set<std::int32_t> ids;
        for (int round = 0; round < 20; ++round)
            ids.insert(modules.geo<1>()("pinlore", "stand-in"));
        problems.check("20 distinct client ids", ids.size() == 20 && ids.count(0) == 0);
        problems.equal("13 of one frame", std::to_string(modules.geo<13>()(0, page)), "0");

        for (const yanal::Point& onPage : {yanal::Point(300, 200), yanal::Point(12.5, 387.25)}) {
            const std::string where = " at " + std::to_string(onPage.x) + ", " + std::to_string(onPage.y);
            const host::FixedPoint point = pagePoint(onPage.x, onPage.y);
            const yanal::Point expected =
                plugin_test::cs2csWgs84OfMapPoint(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
            problems.check("cs2cs runs: " + vantorel::testing::missingTool("cs2cs"), !std::isnan(expected.x));
            double geo[3] = {};
            problems.check("6 converts" + where, modules.geo<6>()(0, geo, page, 0, point));
            problems.near("6 longitude" + where, geo[0], expected.x, 1e-8);
            problems.near("6 latitude" + where, geo[1], expected.y, 1e-8);
            double onPageGeo[3] = {};
            problems.check("8 converts" + where, modules.geo<8>()(0, onPageGeo, view, 0, 0, point));
            problems.near("8 longitude" + where, onPageGeo[0], expected.x, 1e-8);
            problems.near("8 latitude" + where, onPageGeo[1], expected.y, 1e-8);
            host::FixedPoint back{};
            problems.check("9 converts" + where, modules.geo<9>()(0, &back, view, 0, 0, geo[0], geo[1]));
            problems.check("9 within one 16.16 unit" + where,
                           std::abs(back.h - point.h) <= 1 && std::abs(back.v - point.v) <= 1);
        }

        // 8 outside the document: false, and no page asked of the host
        // (which raises for a page number outside the document).
        for (const std::int32_t pageNum : {pageCount, -1}) {
            double geo[3] = {};
            bool answered = true;
            try {
                answered = modules.geo<8>()(0, geo, view, pageNum, 0, pagePoint(300, 200));
            } catch (const host::Error&) {
                problems.check("8 at page " + std::to_string(pageNum) + " asked the host for the page", false);
            }
            problems.check("8 at page " + std::to_string(pageNum) + " false", !answered);
        }

        // 5 shows its box on each call, and converts as 6 does.
        const size_t boxesBefore = modules.answerer.boxes().size();
        double viaBox[3] = {}, direct[3] = {};
        for (int call = 0; call < 2; ++call)
            problems.check("5 converts", modules.geo<5>()(0, viaBox, page, pagePoint(300, 200)));
        modules.geo<6>()(0, direct, page, 0, pagePoint(300, 200));
        problems.check("5 as 6", viaBox[0] == direct[0] && viaBox[1] == direct[1]);
        const auto& boxes = modules.answerer.boxes();
        problems.equal("5's boxes", std::to_string(boxes.size() - boxesBefore), "2");
        problems.equal("5's text", boxes.empty() ? std::string() : boxes.back().text, "Converting point");

        // A second frame on the right half, filed in geo's page through
        // this module's copy of the classes: 4 and 7 find it.
        Mapframe* first = modules.firstMapframe(view);
        problems.check("geo cached the map", first != nullptr);
        if (first) {
            plugin_test::splitIntoHalves(*modules.manager()->geoDocForAVDoc(view)->page(0), *first);
            const struct {
                double x, y;
                std::int32_t index;
            } cases[] = {{100, 200, 0}, {450, 200, 1}, {700, 200, -1}};
            for (const auto& c : cases) {
                const std::string where = " at " + std::to_string(c.x);
                problems.equal("4" + where, std::to_string(modules.geo<4>()(0, page, pagePoint(c.x, c.y))),
                               std::to_string(c.index));
                problems.equal("7" + where, std::to_string(modules.geo<7>()(0, view, 0, pagePoint(c.x, c.y))),
                               std::to_string(c.index));
            }
        }
        host::driver::close(view);
        modules.loader.unloadAll();
    });
}

int keysSeen = 0;
bool seeKey(host::AVPageView, std::uint16_t, std::uint32_t, void*) {
    ++keysSeen;
    return true;
}

TEST_F(PinloreSelectorsTest, TextsFoldersHooksAndNullViewsCrossTheModules) {
    inChild([](Problems& problems) {
        LoadedModules modules(problems);

        // 32: cut to the buffer; a size of 0 writes nothing.
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        problems.equal("32 size 5", std::to_string(modules.geo<32>()("abcdefghij", buffer + 1, 5)), "4");
        problems.equal("32 size 5 bytes", std::string(buffer + 1), "abcd");
        std::memset(buffer, '#', sizeof buffer);
        problems.equal("32 size 0", std::to_string(modules.geo<32>()("abcdefghij", buffer + 1, 0)), "0");
        problems.check("32 size 0 leaves the canary", buffer[0] == '#' && buffer[1] == '#');

        // 36: geo worked the folder out at initialisation; later changes of
        // the environment leave it.
        vantorel::toolkit::String* common = modules.geo<36>()(0);
        const std::string atStart = geo_module_test::environment("VANTOREL_COMMON_DIR");
        setenv("VANTOREL_COMMON_DIR", "/elsewhere/common", 1);
        problems.check("36 the same text twice", common && modules.geo<36>()(0) == common);
        problems.equal("36 unchanged", common ? common->toStdString() : std::string(), atStart);

        // 29 and 30: geo's page view hands keys to the hook while installed.
        const host::AVDoc view = openMap();
        static const char tag = 0;
        modules.geo<29>()(nullptr, nullptr, nullptr, nullptr, &seeKey, &tag);
        problems.check("the hook takes the key", host::driver::keyDown(view, 'a'));
        problems.equal("keys with the hook", std::to_string(keysSeen), "1");
        modules.geo<30>()();
        host::driver::keyDown(view, 'b');
        problems.equal("keys after the reset", std::to_string(keysSeen), "1");
        host::driver::close(view);

        // Null views: each entry's failure value; the 3-D table is not asked.
        double geo[3] = {};
        host::FixedPoint point{};
        host::AVDoc none;
        std::int32_t pageNum = 0, index = 0;
        problems.equal("7 null view", std::to_string(modules.geo<7>()(0, host::AVDoc(), 0, pagePoint(1, 1))), "-1");
        problems.check("8 null view", !modules.geo<8>()(0, geo, host::AVDoc(), 0, 0, pagePoint(1, 1)));
        problems.check("9 null view", !modules.geo<9>()(0, &point, host::AVDoc(), 0, 0, 15, 45));
        problems.check("10 null view", !modules.geo<10>()(0, &none, &pageNum, &index, geo));
        problems.check("28 null view", !modules.geo<28>()(host::AVDoc(), "frame"));
        problems.check("31 null view", modules.geo<31>()(host::AVDoc(), "frame"));
        problems.check("41 null view", modules.geo<41>()(host::AVDoc(), "frame"));
        problems.check("no 3-D call", modules.threeDCalls().empty());
        modules.loader.unloadAll();
    });
}

// wx's hook on every modal dialog (wx is one shared library for the test
// and geo.api): ShowModal throws as it starts, as it does when a handler of
// its loop threw.
class ThrowingModalHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override { throw std::runtime_error("the modal loop failed"); }
    void Exit(wxDialog*) override {}
};

// What geo's procedures throw stays in geo.api: a menu item whose dialog
// fails, chosen through the host, and entries that raise host errors for a
// closed view, called through the table pinlore acquired, answer their
// failure values; the host goes on, not modal, and geo logged each failure
// under the procedure's name.
TEST_F(PinloreSelectorsTest, ThrowingProceduresLeaveTheHostRunningAndNotModal) {
    inChild([](Problems& problems) {
        LoadedModules modules(problems);
        const host::AVDoc view = openMap();
        const host::AVMenuItem preferences =
            host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), "PXRW:HYXPREFS_Annot");
        problems.check("preferences item", bool(preferences));
        ThrowingModalHook hook;
        hook.Register();
        bool chosen = false;
        try {
            chosen = host::avMenuItemExecute(preferences);
        } catch (const std::exception& e) {
            problems.check(std::string("the item's failure reached the host: ") + e.what(), false);
        }
        hook.Unregister();
        host::avMenuItemRelease(preferences);
        problems.check("the item ran", chosen);
        problems.equal("modal depth after the item", host::avAppModalDepth(), 0);

        host::driver::close(view);
        try {
            problems.equal("7 closed view", std::to_string(modules.geo<7>()(0, view, 0, pagePoint(1, 1))), "-1");
            double geo[3] = {};
            problems.check("8 closed view", !modules.geo<8>()(0, geo, view, 0, 0, pagePoint(1, 1)));
        } catch (const std::exception& e) {
            problems.check(std::string("an entry's failure reached the other plug-in: ") + e.what(), false);
        }
        problems.equal("modal depth after the entries", host::avAppModalDepth(), 0);

        // The host goes on: another document opens and geo converts on it.
        const host::AVDoc again = openMap();
        problems.equal("7 on an open view", std::to_string(modules.geo<7>()(0, again, 0, pagePoint(300, 200))), "0");
        host::driver::close(again);
        const std::string log = modules.session.log();
        problems.check("logged the item: " + log,
                       log.find("vantorel::libacro::procs::preferencesDialog") != std::string::npos &&
                           log.find("the modal loop failed") != std::string::npos);
        problems.check("logged the entry: " + log,
                       log.find("vantorel::plugin::PlotwiseMapframeAtPointOnPage") != std::string::npos);
        modules.loader.unloadAll();
    });
}

TEST_F(PinloreSelectorsTest, PinloresMarkupEventReachesGeosNotifications) {
    inChild([](Problems& problems) {
        World world;
        world.logFileLevel = "log";  // the observer's blocks
        LoadedModules modules(problems, world);
        AVDocManager* manager = modules.manager();
        problems.check("21 hands out a manager", manager != nullptr);
        problems.check("the same one each time", modules.manager() == manager);
        problems.check("not this program's own", manager != &AVDocManager::instance());
        const host::AVDoc view = openMap();
        // geo's notifications cached the opened map in it.
        problems.check("it is geo's", manager && manager->isCached(host::avDocGetPDDoc(view)));

        const auto updates = [&modules] {
            return occurrences(modules.session.log(), "plotwise::notification::PluginNotifications::Update");
        };
        const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
        const size_t before = updates();
        problems.check("pinlore raised the event",
                       modules.entry<stand_in::RaiseAnnotEventProc>(modules.pinloreRecord, 2)(page));
        problems.check("geo's observer took it", updates() > before);
        host::driver::close(view);
        modules.loader.unloadAll();
    });
}

TEST_F(PinloreSelectorsTest, ThreeDEntriesUseTheOtherPluginsTables) {
    inChild([](Problems& problems) {
        LoadedModules modules(problems);
        const host::AVDoc view = openMap();
        // Opening the map ran its script through the other plug-in's "Forms" entry.
        problems.equal("Forms scripts",
                       std::to_string(modules.entry<stand_in::FormsScriptCountProc>(modules.threeDRecord, 4)()), "1");
        Mapframe* frame = modules.firstMapframe(view);
        problems.check("geo cached the map", frame != nullptr);
        if (!frame) {
            host::driver::close(view);
            return;
        }
        frame->setIs3D(true);
        const std::string id = frame->uuid().text().toStdString();
        const auto reset = modules.entry<stand_in::ResetProc>(modules.threeDRecord, 3);

        // 41: entry 16's angles rebuild the model's rotation.
        const double angleSets[][3] = {{0.3, -0.7, 1.9}, {-2.5, 0.2, -0.4}};
        for (const auto& angles : angleSets) {
            reset();
            double r[3][3];
            plugin_test::rotationOf(angles[0], angles[1], angles[2], r);
            frame->setPageToWorld(plugin_test::modelTransformOf(r));
            problems.check("41 answers true", modules.geo<41>()(view, id));
            const auto& calls = modules.threeDCalls();
            problems.check("41 called entry 16 once for the frame",
                           calls.size() == 1 && calls[0].entry == 16 && calls[0].mapframeId == id);
            if (calls.size() != 1)
                continue;
            double rebuilt[3][3];
            plugin_test::rotationOf(calls[0].x, calls[0].y, calls[0].z, rebuilt);
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    problems.near("rotation " + std::to_string(row) + std::to_string(column), rebuilt[row][column],
                                  r[row][column], 1e-9);
        }

        // 31 with two zero points: both asked, the neatline stays.
        reset();
        const yanal::Polygon before = frame->neatline();
        problems.check("31 answers true", modules.geo<31>()(view, id));
        problems.equal("31 asked both points", std::to_string(modules.threeDCalls().size()), "2");
        bool same = frame->neatline().count() == before.count();
        for (size_t corner = 0; same && corner < before.count(); ++corner)
            same = frame->neatline()[corner].x == before[corner].x && frame->neatline()[corner].y == before[corner].y;
        problems.check("31 left the neatline", same);
        host::driver::close(view);
        modules.loader.unloadAll();
    });
}

} // namespace
