// The shell's host notifications, driven through the host's viewer: the
// order of the events a hub observer and a document-manager observer see on
// open, close and save of a GDAL-made map and of a PDF without map frames,
// a failed save, and what closing a map ends.
#include "host/AVTools.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "libacro/ActiveRegistration.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/Events.h"
#include "plugin/TrackDock.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/notification/PageViewProcs.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/PermissionBits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace pn = plotwise::notification;
using Events = std::vector<std::string>;
using plugin_test::NotificationsTest;
using vantorel::libacro::AVDocManager;

TEST_F(NotificationsTest, OpeningAndClosingAMapCachesItUntilTheViewCloses) {
    const host::AVDoc view = openMap();
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    EXPECT_EQ(events(), (Events{"cache", "willOpen", "DocOpenEvent"}));
    EXPECT_TRUE(AVDocManager::instance().isCached(doc));

    events().clear();
    host::driver::close(view);
    EXPECT_EQ(events(), (Events{"DocCloseEvent", "uncache", "ViewClosed"}));
}

TEST_F(NotificationsTest, APlainPdfLeavesTheCacheAtOpenAndItsCursorIsNotHandled) {
    const std::string plain = pdfgeo_test::writePdf(folder(), "plain.pdf", plugin_test::kPlainPage);
    const host::AVDoc view = host::driver::open(plain);
    EXPECT_EQ(events(), (Events{"cache", "willOpen", "DocOpenEvent", "uncache"}));
    EXPECT_FALSE(AVDocManager::instance().isCached(host::avDocGetPDDoc(view)));
    EXPECT_FALSE(pn::onPageViewCursor(host::avDocGetPageView(view), 10, 10, nullptr));
}

// Its DocOpenEvent made per-document observers of the hub (mini displays,
// the markup filter): its DocCloseEvent lets them go.
TEST_F(NotificationsTest, APlainPdfHasItsDocCloseEventWhenItsViewCloses) {
    const std::string plain = pdfgeo_test::writePdf(folder(), "plain.pdf", plugin_test::kPlainPage);
    const host::AVDoc view = host::driver::open(plain);
    events().clear();
    host::driver::close(view);
    EXPECT_EQ(events(), (Events{"DocCloseEvent", "ViewClosed"}));
}

TEST_F(NotificationsTest, SavingUncachesBeforeDocWillSaveAndCachesBeforeDocDidSave) {
    const host::AVDoc view = openMap();
    events().clear();
    host::driver::saveAs(view, folder().pathOf("saved.pdf"));
    EXPECT_EQ(events(), (Events{"uncache", "DocWillSave", "cache", "DocDidSave"}));
    EXPECT_TRUE(AVDocManager::instance().isCached(host::avDocGetPDDoc(view)));
}

// A failed save names the file and why: a folder that is missing, one
// whose mode refuses writing (0500; its bits hold for this thread even when
// the tests run as root).
TEST_F(NotificationsTest, AFailedSaveTellsTheUserWhyAndStillRaisesDocDidSave) {
    const std::string locked = folder().pathOf("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    const struct {
        std::string target;
        int reason;
    } rows[] = {{folder().pathOf("missing-folder/saved.pdf"), ENOENT}, {locked + "/saved.pdf", EACCES}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        const host::AVDoc view = openMap();
        events().clear();
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        {
            const vantorel::testing::PermissionBitsApply bits;
            // The folder refuses this thread: the probe file cannot be made.
            const int probe = ::open((locked + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_LT(probe, 0);
            EXPECT_ANY_THROW(host::driver::saveAs(view, row.target));
        }
        EXPECT_EQ(events(), (Events{"uncache", "DocWillSave", "DocDidSave"}));
        ASSERT_EQ(answerer.boxes().size(), 1u);
        const std::string text = answerer.boxes()[0].text;
        EXPECT_EQ(text.rfind("Error during save. " + row.target + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string(": ") + std::strerror(row.reason)), std::string::npos) << text;
        EXPECT_FALSE(AVDocManager::instance().isCached(host::avDocGetPDDoc(view)));
        EXPECT_NE(::access(row.target.c_str(), F_OK), 0);
        host::driver::close(view);
    }
    ::chmod(locked.c_str(), 0700);
}

// A save that failed on a full disk says so and names the file.
TEST_F(NotificationsTest, ASaveOntoAFullDiskNamesTheFile) {
    const host::AVDoc view = openMap();
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    host::Notification saved;
    saved.selector = host::notify::DocSaved;
    saved.doc = host::avDocGetPDDoc(view);
    saved.error = host::errors::DiskFull;
    saved.path = "/maps/field work/map.pdf";
    host::notifyBroadcast(saved);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "The disk is full: /maps/field work/map.pdf could not be saved.");
}

TEST_F(NotificationsTest, UnregisteringTakesEveryRegistrationBack) {
    EXPECT_EQ(pn::registeredNotifications().size(), 15u);
    pn::unregisterPluginNotifications();
    EXPECT_TRUE(pn::registeredNotifications().empty());
    const host::AVDoc view = openMap();
    EXPECT_EQ(events(), (Events{}));
    EXPECT_FALSE(AVDocManager::instance().isCached(host::avDocGetPDDoc(view)));
}

} // namespace

namespace {

// A registration object that notes its release.
class NotedRegistration : public vantorel::libacro::Georegistration {
public:
    explicit NotedRegistration(std::vector<std::string>& calls) : calls_(calls) {}
    void release() override { calls_.push_back("releaseRegistration"); }

private:
    std::vector<std::string>& calls_;
};

TEST_F(NotificationsTest, ClosingAMapEndsWhatRunsOnIt) {
    const host::AVDoc view = openMap();
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    auto* document = AVDocManager::instance().geoDocForAVDoc(view);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> calls;
    auto& services = vantorel::plugin::ShellServices::instance();
    services.measureRunning = [] { return true; };
    // Closing the window takes it out of the map, as the measure tool does.
    services.closeGeoMeasureDialog = [&](void*, vantorel::geokit::GeoDoc* closed) {
        calls.push_back("closeMeasure");
        void* window = nullptr;
        closed->properties().remove(pn::kMeasureDialogKey, &window);
    };
    services.stopGpsTracking = [&] { calls.push_back("stopGps"); };
    services.removeDocumentScriptMenuItems = [&](vantorel::geokit::GeoDoc*) { calls.push_back("scriptMenus"); };
    static int measureWindow;
    document->properties().put(pn::kMeasureDialogKey, &measureWindow);
    vantorel::plugin::TrackDock track;
    track.page = host::avPageViewGetPage(host::avDocGetPageView(view));
    document->properties().put(vantorel::plugin::kTrackDockKey, &track);
    NotedRegistration registration(calls);
    vantorel::libacro::activeRegistration() = {doc, track.page, &registration};

    host::driver::close(view);
    EXPECT_EQ(calls, (std::vector<std::string>{"releaseRegistration", "stopGps", "closeMeasure", "scriptMenus"}));
    EXPECT_FALSE(vantorel::libacro::activeRegistration().registration);
}

} // namespace
