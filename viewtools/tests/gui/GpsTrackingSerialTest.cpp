// GPS tracking end to end over a serial line: a socat pair of linked
// pseudo-terminals, the serial source on one end (named through
// VANTOREL_GPS_PORTS), GGA sentences written into the other; the flag
// follows them on the UTM map.
#include "viewtools/tests/gui/GpsTrackingFixture.h"

#include "testsupport/PseudoTerminal.h"
#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/tests/GpsReaderFixture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using viewtools_gui_test::GpsTrackingTest;
using viewtools_gui_test::MapPosition;
using viewtools_gui_test::mapPositionOfUtm;
namespace vt = vantorel::viewtools;
namespace support = vantorel::testing;

// An angle as NMEA writes it: whole degrees (width digits) and minutes.
std::string nmeaAngle(double degrees, int width) {
    // The sign is dropped here and comes back as the hemisphere letter that ggaSentence picks.
    const double magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    char text[32];
    // The minutes fill nine characters, zero padded, so they take two digits before the point. For
    // example 45.17 with width 2 gives whole 45 and 10.2 minutes, written 4510.200000; 15.025 with
    // width 3 gives 01501.500000.
    std::snprintf(text, sizeof text, "%0*d%09.6f", width, whole, (magnitude - whole) * 60.0);
    return text;
}

std::string ggaSentence(const MapPosition& p) {
    return vt::gpstest::withChecksum("GPGGA,101010," + nmeaAngle(p.latitude, 2) + (p.latitude < 0 ? ",S," : ",N,") +
                                     nmeaAngle(p.longitude, 3) + (p.longitude < 0 ? ",W," : ",E,") +
                                     "1,08,0.9,140.0,M,0.0,M,,");
}

class GpsTrackingSerialTest : public GpsTrackingTest {
protected:
    // The base class stops tracking first; the probe waits and the descriptor are given up only
    // after that. toB_ is still -1 when the test ended before its open.
    void TearDown() override {
        GpsTrackingTest::TearDown();
        vt::setGpsProbeWaits(savedWaits_);
        if (toB_ >= 0)
            close(toB_);
    }

    // A short write counts as a failure too, since part of a sentence would fail its checksum at
    // the reader.
    void writeToB(const std::string& bytes) {
        if (write(toB_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
    }

    // Ticks until the flag stands at the position's page point.
    bool flagReaches(host::AVDoc view, const MapPosition& p) {
        // A sentence takes time to cross the line, so one tick may come too early; ticking goes on
        // until the record agrees or pollUntil gives up. Half a page point is 5 m on the ground.
        return support::pollUntil([&] {
            tick();
            const vantorel::plugin::TrackDock* dock = dockOf(view);
            return dock && dock->avDoc == view && std::fabs(host::fixedToDouble(dock->pageX) - p.pageX) < 0.5 &&
                   std::fabs(host::fixedToDouble(dock->pageY) - p.pageY) < 0.5;
        });
    }

    int toB_ = -1;

private:
    // Taken when the fixture is constructed, before the test body shortens or lengthens the waits.
    const vt::GpsProbeWaits savedWaits_ = vt::gpsProbeWaits();
};

TEST_F(GpsTrackingSerialTest, TheFlagFollowsSentencesWrittenIntoTheOtherEndOfASocatPair) {
    ASSERT_TRUE(support::toolAvailable("socat")) << support::missingTool("socat");
    const support::TempFolder folder("gps-track-socat");
    const support::SocatPair pair(folder);
    ASSERT_TRUE(pair.ready()) << pair.log();
    // The port list, the port preference and the probe waits must all be in place before the
    // button is pressed. Port 0 replaces the mock source that SetUp chose.
    env_.set("VANTOREL_GPS_PORTS", pair.endA());
    preferences().gpsCommPort = 0;
    vt::setGpsProbeWaits(vt::GpsProbeWaits{1000, 2000});
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    toB_ = open(pair.endB().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(toB_, 0) << pair.endB() << ": " << std::strerror(errno);

    // On the page these are the points (250, 200) and (330, 170), far enough apart that a flag
    // left at the first cannot pass for the second.
    const MapPosition first = mapPositionOfUtm(502500, 5002000);
    const MapPosition second = mapPositionOfUtm(503300, 5001700);
    const host::AVDoc view = openMap();
    {
        // The button's handler looks for a talking receiver before it returns, so the sentence has
        // to be repeated while it runs. The block ends the receiver before the second position is
        // written.
        support::RepeatingReceiver receiver([this](const std::string& bytes) { writeToB(bytes); }, pair.endA(),
                                            ggaSentence(first));
        vt::gpsTrackButtonExecute();
        EXPECT_EQ("", receiver.error());
    }
    ASSERT_TRUE(state().tracking) << ::testing::PrintToString(boxTexts());
    EXPECT_TRUE(flagReaches(view, first)) << ggaSentence(first);

    // Written once, unlike the first: with tracking already on, a single sentence has to be enough
    // to move the flag.
    writeToB(ggaSentence(second) + "\r\n");
    EXPECT_TRUE(flagReaches(view, second)) << ggaSentence(second);
    EXPECT_TRUE(state().tracking);
    EXPECT_TRUE(boxTexts().empty()) << ::testing::PrintToString(boxTexts());
}

} // namespace
