#pragma once
// GPS tracking over the GDAL-made UTM map (and the three-frame page) on a
// (virtual) display: wx started, the geo tool's shell set up, message boxes
// recorded, the GPS preferences set for the test (the mock source, gps_poll
// 15, the flag shown) and put back afterwards. Positions come from the mock
// file in the process's private temporary folder; a tick is a call of the
// poll timer's Notify. Expected page points come from cs2cs and the map's
// geotransform (10 m pixels from 500000 E, 5000000 N at one point a pixel).

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Fixed.h"
#include "libacro/AVDocManager.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/TrackDock.h"
#include "plugin/UserPreferences.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SerialLink.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/DirectoryListing.h"
#include "viewtools/GeoTrackTimer.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/gps/GpsSource.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/ThreeFrameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace viewtools_gui_test {

// The mock source reads its file from the process's temporary folder,
// which is fixed at its first use. The program's other suites use it too:
// the private folder is chosen before any test runs, so that the GPS tests
// find it theirs whichever suites ran before them in the same process.
class PrivateTempEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vantorel::testing::privateTempDirectory(); }
};
inline ::testing::Environment* const kPrivateTempEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateTempEnvironment);

// A position as the receiver gives it and where the map shows it.
struct MapPosition {
    double longitude = 0;
    double latitude = 0;
    double pageX = 0;
    double pageY = 0;
};

// The WGS 84 position cs2cs gives for the UTM 33 N point, and its page
// point on the map.
inline MapPosition mapPositionOfUtm(double easting, double northing) {
    std::ostringstream input;
    input.precision(17);
    input << easting << ' ' << northing << '\n';
    const vantorel::testing::CommandResult result =
        vantorel::testing::runCommand("cs2cs -f %.10f EPSG:32633 +to +proj=longlat +datum=WGS84", input.str());
    EXPECT_TRUE(result.ok()) << result.output << vantorel::testing::missingTool("cs2cs");
    MapPosition position;
    std::istringstream(result.output) >> position.longitude >> position.latitude;
    position.pageX = (easting - 500000) / 10;
    position.pageY = (northing - 5000000) / 10;
    return position;
}

inline std::string mockLine(double longitude, double latitude, double altitude = 0) {
    std::ostringstream line;
    line.precision(12);
    line << longitude << ',' << latitude << ',' << altitude << '\n';
    return line.str();
}

class GpsTrackingTest : public viewtools_test::ThreeFrameTest {
protected:
    void SetUp() override {
        const std::string& temporary = vantorel::testing::privateTempDirectory();
        ASSERT_EQ(temporary, vantorel::toolkit::tempDirectory().toStdString())
            << "the temporary folder was fixed before the test could choose it";
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        env_.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
        auto& prefs = preferences();
        saved_ = {prefs.gpsCommPort, prefs.gpsPoll, prefs.drawTrackFlag};
        prefs.gpsCommPort = vantorel::viewtools::kGpsSourceMock;
        prefs.gpsPoll = 15;
        prefs.drawTrackFlag = true;
        viewtools_test::startGeoToolShell(kOwner);
    }
    void TearDown() override {
        vantorel::viewtools::stopGpsTracking();
        std::filesystem::remove(vantorel::testing::privateTempDirectory() + vantorel::viewtools::kGpsMockFileName);
        viewtools_test::endGeoToolShell();
        auto& state = vantorel::viewtools::gpsTrackingState();
        state.trackingMapframe.reset();
        state.missCounter = 0;
        vantorel::geokit::setTrackedMapframe(nullptr);
        auto& prefs = preferences();
        prefs.gpsCommPort = saved_.port;
        prefs.gpsPoll = saved_.poll;
        prefs.drawTrackFlag = saved_.flag;
        endOnScreen();
    }

    static vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }
    static vantorel::viewtools::GpsTrackingState& state() { return vantorel::viewtools::gpsTrackingState(); }

    static void writeMock(const std::string& text) {
        ASSERT_TRUE(vantorel::testing::writeFile(
            vantorel::testing::privateTempDirectory() + vantorel::viewtools::kGpsMockFileName, text));
    }

    // The map in front, tracking started by the GPS button.
    host::AVDoc startTracking(const std::string& path = mapPath()) {
        const host::AVDoc view = openMap(path);
        vantorel::viewtools::gpsTrackButtonExecute();
        EXPECT_TRUE(state().tracking);
        EXPECT_NE(state().timer, nullptr);
        return view;
    }

    // One tick of the poll timer.
    static void tick() {
        ASSERT_NE(state().timer, nullptr) << "no poll timer runs";
        state().timer->Notify();
    }

    // The view's record; null when none.
    static vantorel::plugin::TrackDock* dockOf(host::AVDoc view) {
        auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
        return document ? static_cast<vantorel::plugin::TrackDock*>(
                              document->properties().find(vantorel::plugin::kTrackDockKey))
                        : nullptr;
    }

    // The texts of the message boxes shown, oldest first.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : boxes_.boxes())
            texts.push_back(box.text);
        return texts;
    }

    // Whether the source was closed: the mock source reads nothing then.
    static bool sourceClosed() {
        double x = 0, y = 0, z = 0;
        return !vantorel::viewtools::gpsSource().read(x, y, z);
    }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x70a1)};
    static constexpr const char* kNoConnection =
        "The application was unable to establish a connection to a GPS.\n\nVerify COM port settings.";
    static constexpr const char* kInvalid = "An invalid Latitude/Longitude was received from the GPS";
    static constexpr const char* kOutside = "The requested coordinate is not within the neatline bounds.";

    vantorel::testing::ScopedEnv env_;

private:
    struct Saved {
        int32_t port;
        int32_t poll;
        bool flag;
    } saved_{};
    platform::RecordingAnswerer boxes_;
    platform::ScopedAnswerer boxScope_{boxes_};
};

} // namespace viewtools_gui_test
