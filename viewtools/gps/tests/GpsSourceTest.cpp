// The GPS position sources: the source table, the mock source over its file
// in the temporary folder, and the serial source on pseudo-terminals (made
// here with openpty, and as a socat pair for the run end to end) that play
// a receiver.
#include "viewtools/gps/GpsSource.h"

#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/tests/GpsReaderFixture.h"

#include "testsupport/Command.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SerialLink.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/DirectoryListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>


namespace {

namespace vt = vantorel::viewtools;
namespace support = vantorel::testing;
namespace gpstest = vantorel::viewtools::gpstest;

// Longitude comes first, as in the argument order of the sources' read calls. The brace lists in
// the tables below rely on this order, while an NMEA sentence gives latitude first.
struct Position {
    double longitude = 0;
    double latitude = 0;
    double altitude = 0;
};

// The marker stands in all three coordinates, so a case that expects no fix also fails when only
// the height or only one angle slips through.
const Position kNoFix{vt::kGpsNoFix, vt::kGpsNoFix, vt::kGpsNoFix};

std::string positionText(const Position& p) {
    return "(" + std::to_string(p.longitude) + ", " + std::to_string(p.latitude) + ", " +
           std::to_string(p.altitude) + ")";
}

// The checks are EXPECTs, so one call reports each coordinate that is off and the loops over the
// cases go on. The tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground; it
// absorbs the rounding of the minutes divided by 60.
void expectPosition(const Position& expected, const Position& actual, const std::string& what) {
    EXPECT_NEAR(expected.longitude, actual.longitude, 1e-9) << what << ": " << positionText(actual);
    EXPECT_NEAR(expected.latitude, actual.latitude, 1e-9) << what << ": " << positionText(actual);
    EXPECT_NEAR(expected.altitude, actual.altitude, 1e-9) << what << ": " << positionText(actual);
}

// The outputs start at -1 so that a read which answers true without writing them cannot pass for
// the zeros that many cases expect.
Position readThroughTable() {
    Position p{-1, -1, -1};
    EXPECT_TRUE(vt::gpsSource().read(p.longitude, p.latitude, p.altitude));
    return p;
}

// ---------------------------------------------------------------------------
// The mock source

class GpsMockSourceTest : public ::testing::Test {
protected:
    // The private folder is asked for first, then compared with the one the toolkit reports. If
    // they differ, the ASSERT ends the test before it writes a mock file that the source would
    // look for elsewhere.
    void SetUp() override {
        const std::string& folder = support::privateTempDirectory();
        ASSERT_EQ(folder, vantorel::toolkit::tempDirectory().toStdString())
            << "the temporary folder was fixed before the test could choose it";
    }
    // Closing comes before the removal, so the next test starts with no lines loaded and no file
    // on disk. Removing a file that was never written only returns false, which the case without a
    // file relies on.
    void TearDown() override {
        vt::gpsMockClose();
        std::filesystem::remove(support::privateTempDirectory() + vt::kGpsMockFileName);
    }

    // Folder and file name are joined without a separator, so one of the two has to bring it. A
    // failed ASSERT leaves only this helper, and the calling test carries on with the failure
    // recorded.
    static void writeMockFile(const std::string& bytes) {
        ASSERT_TRUE(support::writeFile(support::privateTempDirectory() + vt::kGpsMockFileName, bytes));
    }
};

TEST_F(GpsMockSourceTest, ReplaysItsLinesInACycleThroughTheTable) {
    struct Line {
        std::string text;
        Position expected;
    };
    // Missing or unreadable fields read as 0, and an empty line inside the file is a line of its
    // own, read as the origin. Numbers beyond the range of degrees, such as 1000, come back
    // unchanged. In the line with blanks, -3.5e1 gives -35, +2.5x gives 2.5, and the 8 after the
    // third comma is dropped.
    const std::vector<Line> lines = {
        {"10.5,48.25,300", {10.5, 48.25, 300}},
        {"11,49,0", {11, 49, 0}},
        {"1000,1000,0", {1000, 1000, 0}},
        {"500,500,500", {500, 500, 500}},
        {"", {0, 0, 0}},
        {"12.5", {12.5, 0, 0}},
        {"12.5,40", {12.5, 40, 0}},
        {",,7", {0, 0, 7}},
        // Read as strtod reads: blanks, sign, exponent; the rest is ignored,
        // a third comma included.
        {"  -3.5e1 deg,+2.5x,7,8", {-35, 2.5, 7}},
        {"east,north,up", {0, 0, 0}},
    };
    // With CR LF the carriage return must not count as part of the last field or make the empty
    // line anything but empty.
    for (const char* ending : {"\n", "\r\n"}) {
        std::string file;
        // Each line gets an ending, the last one too. The ten lines must therefore come back as a
        // cycle of ten: the eleventh read is 10.5,48.25,300 again, not an extra origin.
        for (const Line& line : lines)
            file += line.text + ending;
        writeMockFile(file);
        // The port number means nothing to the mock source.
        ASSERT_TRUE(vt::selectGpsSource(vt::kGpsSourceMock, 5));
        // Twice round: the line after the last is the first again, and the
        // final line ending adds no empty line to the cycle.
        for (int round = 0; round < 2; ++round) {
            // For the label, ending[1] is the terminating zero of the LF string and the line feed
            // of the CR LF string.
            for (const Line& line : lines)
                expectPosition(line.expected, readThroughTable(),
                               "line '" + line.text + "', ending " + (ending[1] ? "CR LF" : "LF"));
        }
        // The close lets the next pass load the file written with the other ending, and it must
        // also make reads answer false. One variable serves for all three outputs because only the
        // answer counts here.
        vt::gpsSource().close();
        double value = 0;
        EXPECT_FALSE(vt::gpsSource().read(value, value, value)) << "a read after the close";
    }
}

// An empty file counts as opened: reads answer true and overwrite the -1 values with zeros. The
// second read shows that stepping through a cycle without lines works as well.
TEST_F(GpsMockSourceTest, AnEmptyFileReadsAsTheOrigin) {
    writeMockFile("");
    ASSERT_TRUE(vt::gpsMockOpen(0));
    for (int i = 0; i < 2; ++i) {
        Position p{-1, -1, -1};
        EXPECT_TRUE(vt::gpsMockRead(p.longitude, p.latitude, p.altitude));
        expectPosition({0, 0, 0}, p, "read " + std::to_string(i));
    }
}

// The case without a file has to come first, while the folder is still empty. In the second, the
// byte E9 announces a longer UTF-8 sequence but a comma follows, so the text cannot be decoded.
// After either failure a read must answer false too.
TEST_F(GpsMockSourceTest, OpenFailsWithoutAReadableFile) {
    // No file at all, and one that is not UTF-8.
    for (const char* bytes : {static_cast<const char*>(nullptr), "10.5,48\xE9,300\n"}) {
        if (bytes)
            writeMockFile(bytes);
        EXPECT_FALSE(vt::selectGpsSource(vt::kGpsSourceMock, 0)) << (bytes ? "not UTF-8" : "missing");
        double value = 0;
        EXPECT_FALSE(vt::gpsMockRead(value, value, value)) << "no file is loaded";
    }
}

// The entries are copied before the calls, since a reference could follow a change of the table
// and hide it.
TEST(GpsSourceTable, AnUnknownKindLeavesTheTableAsItWas) {
    const vt::GpsSource before = vt::gpsSource();
    for (int32_t kind : {0, 2, -1, -3})
        EXPECT_FALSE(vt::selectGpsSource(kind, 0)) << kind;
    EXPECT_EQ(before.open, vt::gpsSource().open);
    EXPECT_EQ(before.close, vt::gpsSource().close);
    EXPECT_EQ(before.read, vt::gpsSource().read);
}

// ---------------------------------------------------------------------------
// The serial source

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// NMEA packs degrees and minutes into one number: 4807.038 is 48 degrees and 7.038 minutes, or
// 48.1173, and 01131.000 is 11 degrees and 31 minutes, or about 11.516667.
const Position kGgaPosition{11.0 + 31.0 / 60.0, 48.0 + 7.038 / 60.0, 545.4};

// The writer keeps a reference to the terminal, so the terminal must outlive the receiver that
// uses it. The tests declare the receiver after the terminal for that reason.
support::RepeatingReceiver::Writer writerTo(support::PseudoTerminal& pty) {
    return [&pty](const std::string& bytes) { pty.write(bytes); };
}

class GpsSerialSourceTest : public ::testing::Test {
protected:
    // This also runs after a failed ASSERT, so a port left open by a test that stopped early is
    // closed before the waits and reader settings are put back. The test's own terminals are
    // locals and already gone by then.
    void TearDown() override {
        vt::gpsSerialClose();
        vt::setGpsProbeWaits(savedWaits_);
        gpstest::restoreReaderSettings();
    }

    // The paths are joined with colons, and a path's place in the list is its port number: for
    // a:b, port 0 is a and port 1 is b. Port -1 searches the list.
    void usePorts(const std::vector<std::string>& paths) {
        std::string list;
        for (const std::string& path : paths)
            list += (list.empty() ? "" : ":") + path;
        env_.set("VANTOREL_GPS_PORTS", list);
    }

    static Position readSerial() {
        Position p{-1, -1, -1};
        EXPECT_TRUE(vt::gpsSerialRead(p.longitude, p.latitude, p.altitude));
        return p;
    }

    // Writes the sentence and waits until the reader has published it.
    static void publish(support::PseudoTerminal& pty, const std::string& sentence) {
        pty.write(sentence + "\r\n");
        // The wait compares the text alone, so garbled sentences can be awaited as well.
        // Successive sentences must differ, or the poll is satisfied by the earlier one and the
        // read proves nothing about the new one.
        ASSERT_TRUE(support::pollUntil([&] { return gpstest::publishedSentence() == sentence; }))
            << "not published: " << sentence;
    }

    // Waits short enough for silent devices not to slow the tests, long
    // enough for a talking one on a busy machine.
    static constexpr vt::GpsProbeWaits kSilentWaits{10, 20};
    static constexpr vt::GpsProbeWaits kSearchWaits{150, 350};

    support::ScopedEnv env_;
    // Taken when the fixture is built, before a test body can change the waits.
    const vt::GpsProbeWaits savedWaits_ = vt::gpsProbeWaits();
};

TEST_F(GpsSerialSourceTest, TheSearchPassesDevicesThatDoNotTalkNmea) {
    support::PseudoTerminal silent;
    support::PseudoTerminal talking;
    // Taken before the search, because the probe may change the line settings of a device it
    // opens.
    const termios silentBefore = silent.settings();
    // A device that cannot be opened, a silent one, then a receiver.
    usePorts({"/nonexistent/gps", silent.devicePath(), talking.devicePath()});
    vt::setGpsProbeWaits(kSearchWaits);
    {
        // The receiver talks only while the port is being searched. After this block the test
        // itself decides what arrives on the line.
        support::RepeatingReceiver receiver(writerTo(talking), talking.devicePath(), kGga);
        ASSERT_TRUE(vt::selectGpsSource(vt::kGpsSourceSerial, -1));
        EXPECT_EQ("", receiver.error());
    }
    EXPECT_TRUE(support::sameTerminalSettings(silentBefore, silent.settings()))
        << "the failed probe leaves the silent device as it found it";
    publish(talking, kGga);
    expectPosition(kGgaPosition, readThroughTable(), "the receiver's sentence");
    vt::gpsSource().close();
}

// The XXGGA line carries a valid checksum, so its talker is what must make the probe refuse it,
// not a damaged sum.
TEST_F(GpsSerialSourceTest, OpenFailsWhenNoDeviceTalksNmea) {
    support::PseudoTerminal silent;
    support::PseudoTerminal chatty;
    // Lines that are no known NMEA sentence: text, and a talker that no
    // satellite receiver uses.
    const std::vector<std::string> lines = {"hello, receiver", gpstest::withChecksum("XXGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")};
    vt::setGpsProbeWaits(kSilentWaits);
    for (const std::string& line : lines) {
        usePorts({silent.devicePath(), chatty.devicePath()});
        support::RepeatingReceiver receiver(writerTo(chatty), chatty.devicePath(), line);
        // The search with -1 tries both devices, while port 1 names the talking one directly;
        // neither way may accept its lines.
        EXPECT_FALSE(vt::gpsSerialOpen(-1)) << line;
        EXPECT_FALSE(vt::gpsSerialOpen(1)) << line;
        EXPECT_EQ("", receiver.error());
    }
    // Port numbers without a slot or device fail at once.
    for (int32_t port : {2, 8, 9, 16, 17})
        EXPECT_FALSE(vt::gpsSerialOpen(port)) << port;
    vt::gpsSerialClose(); // harmless when nothing is open
}

// The first open leaves a good sentence from port 0 behind. If the probe of port 1 took that for
// an answer, a silent device would pass as a receiver.
TEST_F(GpsSerialSourceTest, AProbeDoesNotTakeTheLastPortsSentence) {
    support::PseudoTerminal talking;
    support::PseudoTerminal silent;
    usePorts({talking.devicePath(), silent.devicePath()});
    vt::setGpsProbeWaits(kSearchWaits);
    {
        support::RepeatingReceiver receiver(writerTo(talking), talking.devicePath(), kGga);
        ASSERT_TRUE(vt::gpsSerialOpen(0));
    }
    vt::gpsSerialClose();
    vt::setGpsProbeWaits(kSilentWaits);
    EXPECT_FALSE(vt::gpsSerialOpen(1)) << "the silent device was taken for the receiver";
}

TEST_F(GpsSerialSourceTest, ReadsDegreesAndMetresOrNoFix) {
    support::PseudoTerminal pty;
    usePorts({pty.devicePath()});
    vt::setGpsProbeWaits(kSearchWaits);
    {
        support::RepeatingReceiver receiver(writerTo(pty), pty.devicePath(), kGga);
        ASSERT_TRUE(vt::selectGpsSource(vt::kGpsSourceSerial, 0));
    }
    // South and west turn the signs, giving about -11.516667 and -48.1173; the height stays as it
    // is.
    const Position southWest{-kGgaPosition.longitude, -kGgaPosition.latitude, kGgaPosition.altitude};
    struct Case {
        std::string sentence;
        Position expected;
    };
    // After the first, each sentence differs from the one before it, as publish needs. The garbled
    // one has 123529 where kGga has 123519: changing the digit 1 to 2 flips two bits, so its sum
    // would be 44, not the 47 it carries.
    const std::vector<Case> cases = {
        {kGga, kGgaPosition},
        {gpstest::withChecksum("GPGGA,123520,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,"), southWest},
        // Feet become metres.
        {gpstest::withChecksum("GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,1788.7,F,46.9,M,,"), {kGgaPosition.longitude, kGgaPosition.latitude, 545.3}},
        // Without a checksum a sentence is taken as it is.
        {"$GPGGA,123522,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", kGgaPosition},
        // No fix yet, an empty time, a receiver at exactly (0, 0).
        {gpstest::withChecksum("GPGGA,123523,,,,,0,00,,,M,,M,,"), kNoFix},
        {gpstest::withChecksum("GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), kNoFix},
        {gpstest::withChecksum("GPGGA,123524,0000.000,N,00000.000,E,1,08,0.9,545.4,M,46.9,M,,"), kNoFix},
        // Fields that do not parse are no position, whatever the hemisphere.
        {gpstest::withChecksum("GPGGA,123525,48x7.038,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), kNoFix},
        {gpstest::withChecksum("GPGGA,123526,4807.038,N,0113?.000,W,1,08,0.9,545.4,M,46.9,M,,"), kNoFix},
        {gpstest::withChecksum("GPGGA,123527,4807.038,N,01131.000,E,1,08,0.9,54x.4,M,46.9,M,,"), kNoFix},
        {gpstest::withChecksum("GPGGA,123528,4807.038,N,01131.000,E,1,08,0.9,545.4,Y,46.9,M,,"), kNoFix},
        // A position without a height reads at 0 m.
        {gpstest::withChecksum("GPGGA,123528,4807.038,N,01131.000,E,1,08,0.9,,M,46.9,M,,"), {kGgaPosition.longitude, kGgaPosition.latitude, 0.0}},
        // Garbled on the line: the checksum no longer matches.
        {"$GPGGA,123529,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", kNoFix},
        {kGga.substr(0, kGga.size() - 2) + "4g", kNoFix},
        // Cut before the longitude, before its hemisphere, or with both
        // hemispheres missing.
        {"$GPGGA,123530,4807.038,N", kNoFix},
        {"$GPGGA,123531,4807.038,N,01131.000", kNoFix},
        {gpstest::withChecksum("GPGGA,123532,4807.038,,01131.000,,1,08,0.9,545.4,M,46.9,M,,"), kNoFix},
    };
    // The port stays open through all cases, so a no-fix sentence after a good one also shows that
    // the old position is not kept.
    for (const Case& c : cases) {
        publish(pty, c.sentence);
        expectPosition(c.expected, readThroughTable(), c.sentence);
    }
    vt::gpsSource().close();
}

TEST_F(GpsSerialSourceTest, FindsAndReadsAReceiverOfEveryTalker) {
    const std::vector<gpstest::TalkerSentence> sentences = gpstest::pynmea2Sentences({"GP", "GN", "GL", "GA", "GB"});
    ASSERT_FALSE(sentences.empty());
    vt::setGpsProbeWaits(kSearchWaits);
    for (const std::string talker : {"GP", "GN", "GL", "GA", "GB"}) {
        // The first sentence of each talker, whatever its type, feeds the probe; the GGA ones
        // among them then check the position.
        std::vector<gpstest::TalkerSentence> own;
        std::copy_if(sentences.begin(), sentences.end(), std::back_inserter(own),
                     [&](const gpstest::TalkerSentence& s) { return s.talker == talker; });
        ASSERT_FALSE(own.empty()) << talker;
        support::PseudoTerminal pty;
        usePorts({pty.devicePath()});
        {
            // The probe hears the receiver talking.
            support::RepeatingReceiver receiver(writerTo(pty), pty.devicePath(), own.front().text);
            ASSERT_TRUE(vt::selectGpsSource(vt::kGpsSourceSerial, -1)) << talker;
            EXPECT_EQ("", receiver.error());
        }
        for (const gpstest::TalkerSentence& s : own) {
            if (s.type != "GGA")
                continue; // the source reads its position from GGA alone
            ASSERT_NO_FATAL_FAILURE(publish(pty, s.text));
            expectPosition({s.longitude, s.latitude, s.altitude}, readThroughTable(), s.text);
            // The same sentence garbled on the line is no fix.
            std::string garbled = s.text;
            // This flips the lowest bit of the first character after the first comma. A digit
            // stays a digit, for example 1 becomes 0, so the field still looks sound and the
            // checksum is what gives the damage away.
            garbled[garbled.find(',') + 1] ^= 1;
            publish(pty, garbled);
            expectPosition(kNoFix, readThroughTable(), garbled);
        }
        // The port is closed before this round's terminal goes away, and the next talker is
        // searched for on a new one.
        vt::gpsSource().close();
    }
}

// ---------------------------------------------------------------------------
// End to end through a socat pair

TEST_F(GpsSerialSourceTest, ReadsWhatAScriptWritesIntoTheOtherEndOfASocatPair) {
    ASSERT_TRUE(support::toolAvailable("socat")) << support::missingTool("socat");
    const support::TempFolder folder("gps-socat");
    const support::SocatPair pair(folder);
    ASSERT_TRUE(pair.ready()) << pair.log();
    usePorts({pair.endA()});
    vt::setGpsProbeWaits(kSearchWaits);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int toB = open(pair.endB().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(toB, 0) << pair.endB() << ": " << std::strerror(errno);
    {
        const auto writeToB = [toB](const std::string& bytes) {
            if (write(toB, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        };
        // An RMC sentence is enough for the probe but gives no position, so the position read
        // later can only come from the script's GGA.
        support::RepeatingReceiver receiver(writeToB, pair.endA(), gpstest::withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
        ASSERT_TRUE(vt::selectGpsSource(vt::kGpsSourceSerial, -1));
        EXPECT_EQ("", receiver.error());
    }
    close(toB);
    const std::string sentence = gpstest::withChecksum("GPGGA,101010,3345.500,S,15112.250,E,1,08,0.9,12.5,M,0.0,M,,");
    // The quoting matters: the sentence holds a dollar sign and an asterisk, which the shell would
    // otherwise expand.
    const auto script = support::runCommand("printf '%s\\r\\n' " + support::shellQuoted(sentence) + " > " +
                                            support::shellQuoted(pair.endB()));
    ASSERT_TRUE(script.ok()) << script.status;
    // 15112.250 E is 151 degrees and 12.25 minutes, about 151.204167; 3345.500 S is 33 degrees and
    // 45.5 minutes, about -33.758333.
    const Position expected{151.0 + 12.25 / 60.0, -(33.0 + 45.5 / 60.0), 12.5};
    Position p;
    // Reads answer true even before the GGA arrives, with the no-fix marker as latitude, so the
    // poll waits for the latitude to change and not for the answer.
    EXPECT_TRUE(support::pollUntil([&] {
        p = readThroughTable();
        return p.latitude != vt::kGpsNoFix;
    })) << "no position from " << sentence;
    expectPosition(expected, p, sentence);
    vt::gpsSource().close();
}

} // namespace
