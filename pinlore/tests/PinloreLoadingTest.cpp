// pinlore and geo loaded from one plug-ins folder by the host's loader, each
// scenario in a child process of its own (geo starts wx once per process).
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVToolbar.h"
#include "host/Cos.h"
#include "host/Driver.h"
#include "host/HFT.h"
#include "host/PlugInLoader.h"
#include "libacro/AVDocManager.h"
#include "plugin/Events.h"
#include "testsupport/GdalFixtures.h"
#include "toolkit/Observer.h"

#include <wx/app.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;

// The session's plug-ins folder with pinlore in its own folder beside geo's
// (or alone, withGeo false), loaded as the host loads it.
struct LoadedPlugIns {
    Session session;
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped{answerer};
    std::ostringstream printed;
    host::PlugInLoader loader{printed};

    LoadedPlugIns(Problems& problems, const World& world, bool withGeo = true,
                  const std::function<void()>& beforeLoad = nullptr)
        : session(world, problems) {
        session.folder.write("plug-ins/pinlore/.keep", "");
        problems.check("pinlore linked into the plug-in folder",
                       symlink(VANTOREL_TEST_PINLORE_MODULE,
                               session.folder.pathOf("plug-ins/pinlore/pinlore.api").c_str()) == 0);
        if (!withGeo)
            problems.check("geo taken out", unlink(session.folder.pathOf("plug-ins/plotwise/geo.api").c_str()) == 0);
        if (beforeLoad)
            beforeLoad();
        loader.load(session.pluginsFolder);
    }

    std::string loadedNames() const {
        std::string names;
        for (const host::Atom name : loader.loaded())
            names += (names.empty() ? "" : ", ") + host::atomToString(name);
        return names;
    }
};

bool pinloreServes() { return bool(host::hftAcquire(host::atomFromString("PXRW:PINLOREAPI:HFT"), 0)); }
bool markupToolbarExists() { return bool(host::avAppGetToolBarByName("PDFS:AddRovUder")); }
bool markupToolbarShown() {
    host::AVToolBarPosition position;
    return !host::avAppGetToolBarPosition("PDFS:AddRovUder", true, &position) || !position.hidden;
}

TEST(PinloreLoading, LoadsBeforeGeoAndLeavesGeosApplicationRunning) {
    inChild([](Problems& problems) {
        LoadedPlugIns plugIns(problems, World());
        problems.equal("loaded", plugIns.loadedNames(), "PDFS:AddRovUder, PXRW:GeoRegister");
        problems.equal("loader printed", plugIns.printed.str(), "");
        problems.check("markup toolbar", markupToolbarExists());
        problems.check("markup toolbar shown after start-up", markupToolbarShown());
        // Every request reaching the provider builds a table of its own (the
        // host keeps one table per version, so the second asks another one).
        const host::HFT first = host::hftAcquire(host::atomFromString("PXRW:PINLOREAPI:HFT"), 0);
        const host::HFT second = host::hftAcquire(host::atomFromString("PXRW:PINLOREAPI:HFT"), 1);
        problems.check("two tables", first && second && first != second);
        if (second) {
            problems.equal("entries", host::hftSelectorCount(second), 2u);
            const auto refresh = reinterpret_cast<bool (*)(std::int32_t)>(host::hftGetEntry(second, 1));
            problems.check("selector 1 answers true", refresh && refresh(0));
        }
        // geo started the one application and set its language; pinlore started none.
        problems.check("an application runs", wxApp::GetInstance() != nullptr);
        problems.equal("its language is set", geo_module_test::environment("CARTELLE_LOCALE"), "en-US");
        plugIns.loader.unloadAll();
        problems.equal("nothing loaded after unload", plugIns.loadedNames(), "");
        problems.equal("loader printed after unload", plugIns.printed.str(), "");
    });
}

TEST(PinloreLoading, WithoutGeoImportFailsAndNothingIsCreated) {
    inChild([](Problems& problems) {
        LoadedPlugIns plugIns(problems, World(), false);
        problems.equal("loaded", plugIns.loadedNames(), "");
        problems.check("import failure printed: " + plugIns.printed.str(),
                       plugIns.printed.str().find("pinlore.api: failed import") != std::string::npos);
        problems.check("no markup toolbar", !markupToolbarExists());
        problems.check("no table served", !pinloreServes());
    });
}

TEST(PinloreLoading, InABrowserOnlyTheWebPluginPreferenceLetsItWork) {
    struct Case {
        const char* name;
        std::optional<std::string> enableWebPlugin;
        bool works;
    };
    const Case cases[] = {{"missing", std::nullopt, false}, {"false", "false", false}, {"true", "true", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inChild([&c](Problems& problems) {
            World world;
            world.inBrowser = true;
            world.enableWebPlugin = c.works;
            // The session writes the preference as a flag; a missing one is taken out again.
            LoadedPlugIns plugIns(problems, world, true, [&] {
                if (c.enableWebPlugin)
                    return;
                platform::RegistryKey preferences;
                problems.check("preference taken out",
                               preferences.open(platform::Hive::CurrentUser, "Software\\PLOTWISE\\6.0\\Preferences") ==
                                       platform::RegistryStatus::Ok &&
                                   preferences.deleteValue("enableWebPlugin") == platform::RegistryStatus::Ok);
            });
            problems.check("pinlore loaded", plugIns.loadedNames().find("PDFS:AddRovUder") != std::string::npos);
            problems.equal("markup toolbar", markupToolbarExists(), c.works);
            problems.equal("table served", pinloreServes(), c.works);
            plugIns.loader.unloadAll();
            problems.equal("loader printed", plugIns.printed.str(), "");
        });
    }
}

// Counts what reaches geo's document manager, and how much of it this
// program's own copy of the event classes recognises as annotation events.
struct AnnotEventCounter : vantorel::toolkit::Observer {
    int events = 0;
    int annotEvents = 0;
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        ++events;
        annotEvents += dynamic_cast<vantorel::libacro::AnnotEventArgs*>(args) ? 1 : 0;
    }
};

// pinlore and geo are loaded apart, each with its own copy of the event
// classes; the event pinlore raises on geo's manager when a markup's
// annotation changes is still an annotation event to geo's observers (and
// to this program's: the types match by name across the copies).
TEST(PinloreLoading, TheRealPinloresAnnotationEventIsTakenByTypeOnGeosManager) {
    inChild([](Problems& problems) {
        LoadedPlugIns plugIns(problems, World());
        const std::string map = plugIns.session.folder.pathOf("map.pdf");
        const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
            map, "-outsize 600 400 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000", "-co DPI=72");
        problems.check("map made: " + made.output, made.ok());
        const host::HFT plotwise = host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0);
        vantorel::libacro::AVDocManager* manager = nullptr;
        const auto managerEntry =
            reinterpret_cast<bool (*)(vantorel::libacro::AVDocManager**)>(host::hftGetEntry(plotwise, 21));
        problems.check("geo hands out its manager", managerEntry && managerEntry(&manager) && manager);
        if (!manager || !made.ok())
            return;
        AnnotEventCounter counter;
        manager->attach(&counter);

        const host::AVDoc view = host::driver::open(map);
        const host::AVToolButton note = host::avToolBarGetButtonByName(
            host::avAppGetToolBarByName("PDFS:AddRovUder"), host::atomFromString("PDFS:AddRovUder-Add Text"));
        problems.check("the note button runs", note && host::avToolButtonExecute(note));
        host::driver::click(view, 200, 150);
        const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
        problems.equal("one note", std::to_string(host::pdPageAnnotCount(page)), "1");
        if (host::pdPageAnnotCount(page) == 1) {
            const host::PDAnnot annot = host::pdPageAnnot(page, 0);
            const host::CosObj dict = host::pdAnnotCosObj(annot);
            const int before = counter.events;
            host::cosDictPut(dict, "Contents", host::cosNewString(host::cosDocOf(dict), false, "moved east"));
            host::pdAnnotNotifyDidChange(annot, host::atomFromString("Contents"));
            problems.equal("events raised", std::to_string(counter.events - before), "1");
            problems.equal("taken as annotation events", std::to_string(counter.annotEvents), "1");
        }
        manager->detach(&counter);
        host::driver::close(view);
        plugIns.loader.unloadAll();
    });
}

} // namespace
