/*
 * Fixture that turns what happens to a document into short strings a test can compare as one
 * sequence. SetUp prepares the environment and the service slots before registering the shell's
 * notifications, and only then adds the recorder and the view-closed procedure. EventRecorder and
 * viewClosed append to the same vector, so their relative order is kept. TearDown closes the open
 * views while all of this is still in place, then takes it down.
 */
#pragma once
// The shell's notifications registered with a fresh host around each test,
// over the GDAL-made map of MapViewTest: the user's data folder in a scratch
// folder, the geo tool's state made and removed through its slots, and one
// list of what a GUI-hub observer, a document-manager observer (attached
// after the shell's) and a late host view-closed procedure saw, in order.

#include "host/Notify.h"
#include "libacro/AVDocManager.h"
#include "plugin/Events.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/ScopedEnv.h"
#include "twx/TwxConverter.h"

#include <string>
#include <vector>

namespace plugin_test {

// The references count on position: the first string is object 1, so 2 0 R is the page tree and 3
// 0 R the page. The page has no map frame entries.
const std::vector<std::string> kPlainPage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"};

class EventRecorder : public vantorel::toolkit::Observer {
public:
    explicit EventRecorder(std::vector<std::string>& events) : events_(events) {}
    void update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) override {
        namespace ev = vantorel::orvanta::Events;
        using Manager = vantorel::acrokit::PDDocManager;
        // The first cast that matches names the event. Arguments of another type, or null, match
        // none and leave the list unchanged.
        if (dynamic_cast<Manager::CacheEventArgs*>(args))
            events_.push_back("cache");
        else if (dynamic_cast<Manager::UncacheEventArgs*>(args))
            events_.push_back("uncache");
        else if (dynamic_cast<Manager::WillOpenEventArgs*>(args))
            events_.push_back("willOpen");
        else if (dynamic_cast<ev::DocOpenEvent*>(args))
            events_.push_back("DocOpenEvent");
        else if (dynamic_cast<ev::DocCloseEvent*>(args))
            events_.push_back("DocCloseEvent");
        else if (dynamic_cast<ev::DocWillSave*>(args))
            events_.push_back("DocWillSave");
        else if (dynamic_cast<ev::DocDidSave*>(args))
            events_.push_back("DocDidSave");
    }

private:
    std::vector<std::string>& events_;
};

class NotificationsTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        // The counter is static, so it carries on across the fixture objects of one run: the first
        // test gets user-1, the second user-2, and no test finds files an earlier one stored.
        env_.set("XDG_DATA_HOME", folder().pathOf("user-" + std::to_string(++round_)));
        vantorel::twx::ensureDefaultConverters();
        auto& services = vantorel::plugin::ShellServices::instance();
        services.attachGeoToolInfo = [](vantorel::geokit::GeoDoc* doc) {
            doc->properties().put(vantorel::plugin::kGeoToolInfoKey, new vantorel::plugin::GeoToolInfo());
        };
        services.detachGeoToolInfo = [](vantorel::geokit::GeoDoc* doc) {
            void* info = nullptr;
            // The property holds an untyped pointer, so the slot takes it out and deletes it as
            // the type it was created with. If nothing is handed back, info stays null and the
            // delete does nothing.
            doc->properties().remove(vantorel::plugin::kGeoToolInfoKey, &info);
            delete static_cast<vantorel::plugin::GeoToolInfo*>(info);
        };
        plotwise::notification::registerPluginNotifications(kOwner);
        vantorel::libacro::AVDocManager::instance().attach(&recorder_);
        vantorel::orvanta::Events::GUIEventDispatcher::instance().attach(&recorder_);
        host::notifyRegister(host::notify::ViewClosed, kOwner, &viewClosed, &events_);
    }
    void TearDown() override {
        // Closing needs the notifications and the detach slot still in place. The test body's
        // locals are gone by now, so a test whose slots capture them by reference must close its
        // views itself.
        for (host::AVDoc view : host::avAppGetDocs())
            host::driver::close(view);
        // The same selector, owner, procedure and data as at registration.
        host::notifyUnregister(host::notify::ViewClosed, kOwner, &viewClosed, &events_);
        vantorel::orvanta::Events::GUIEventDispatcher::instance().detach(&recorder_);
        vantorel::libacro::AVDocManager::instance().detach(&recorder_);
        plotwise::notification::unregisterPluginNotifications();
        vantorel::plugin::ShellServices::instance().clear();
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
        MapViewTest::TearDown();
    }

    std::vector<std::string>& events() { return events_; }

    // The geo tool state of the view's cached document; null when none.
    static vantorel::plugin::GeoToolInfo* toolOf(host::AVDoc view) {
        auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
        // The pointer is borrowed: detachGeoToolInfo deletes the object, so don't use it after
        // that slot has run.
        return document ? static_cast<vantorel::plugin::GeoToolInfo*>(
                              document->properties().find(vantorel::plugin::kGeoToolInfoKey))
                        : nullptr;
    }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x5eed)};

private:
    static void viewClosed(const host::Notification&, void* events) {
        static_cast<std::vector<std::string>*>(events)->push_back("ViewClosed");
    }

    static inline int round_ = 0;
    vantorel::testing::ScopedEnv env_;
    std::vector<std::string> events_;
    EventRecorder recorder_{events_};
};

} // namespace plugin_test
