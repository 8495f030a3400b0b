/*
 * Tests the NMEA reader from the bottom up: number parsing and sentence splitting on plain
 * strings, then parameters and port failures, then the running reader on a pseudo-terminal. The
 * terminal tests choose a filter, start the reader, write sentences, wait until the expected one
 * is published and only then read the position. Reader settings outlive a test, so the fixture
 * restores them, and tests without it that change them do so themselves. Two tests take their
 * expected positions from pynmea2 instead of a table.
 */
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"
#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/NmeaSentence.h"
#include "viewtools/gps/tests/GpsReaderFixture.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vantorel::viewtools;
using vantorel::testing::pollUntil;
using vantorel::viewtools::gpstest::GpsReaderTest;
using vantorel::viewtools::gpstest::publishedSentence;
using vantorel::viewtools::gpstest::withChecksum;

namespace {

// Its position comes back in the tables below: 48 * 60000 + 7038 = 2887038, 11 * 60000 + 31000 =
// 691000, and 545.4 m as 5454 tenths.
const std::string kSerialGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// The order matters: splitFields works on the text that setText has put into the buffer.
nmea::SentenceBuffer serialSplit(const std::string& text) {
    nmea::SentenceBuffer buffer;
    nmea::setText(buffer, text.c_str(), text.size());
    nmea::splitFields(buffer);
    return buffer;
}

// The GGA sentence with other angle, hemisphere and altitude fields.
std::string serialGga(const std::string& latitude, const std::string& north, const std::string& longitude,
                      const std::string& east, const std::string& altitude = "545.4",
                      const std::string& unit = "M") {
    // The checksum is computed afresh for each variation, so a changed field does not also make
    // the sentence invalid.
    return withChecksum("GPGGA,123519," + latitude + "," + north + "," + longitude + "," + east + ",1,08,0.9," +
                        altitude + "," + unit + ",46.9,M,,");
}

// Angles are in thousandths of minutes, altitude in tenths of the wanted unit. The tables fill
// this by position, so reordering the members would silently change their meaning.
struct SerialPosition {
    int32_t latitude, latitudeStatus, longitude, longitudeStatus, altitude, altitudeStatus;
};

// These are three separate reads without a hold, so they belong to one sentence only while no
// other wanted sentence is arriving.
SerialPosition serialPublishedPosition() {
    SerialPosition p{};
    p.latitude = gpsSerialLatitude(&p.latitudeStatus);
    p.longitude = gpsSerialLongitude(&p.longitudeStatus);
    p.altitude = gpsSerialAltitude(&p.altitudeStatus);
    return p;
}

void serialExpectPosition(const SerialPosition& p, const SerialPosition& e, const std::string& sentence) {
    EXPECT_EQ(p.latitude, e.latitude) << sentence;
    EXPECT_EQ(p.latitudeStatus, e.latitudeStatus) << sentence;
    EXPECT_EQ(p.longitude, e.longitude) << sentence;
    EXPECT_EQ(p.longitudeStatus, e.longitudeStatus) << sentence;
    EXPECT_EQ(p.altitude, e.altitude) << sentence;
    EXPECT_EQ(p.altitudeStatus, e.altitudeStatus) << sentence;
}

} // namespace

TEST(GpsParsers, ReadAnglesAndTenths) {
    // The two digits before the point are minutes and those before them degrees, so "545.4" is 5
    // degrees 45.4 minutes. Surplus decimals are cut, not rounded: "4807.0389" still gives 7038
    // and "4807.51" gives 48075 tenths. A minus sign is accepted for tenths only, since the
    // hemisphere field carries an angle's sign.
    const struct {
        const char* field;
        int32_t minutes, tenths;
    } cases[] = {
        {"4807.038", 48 * 60000 + 7038, 48070},
        {"4807.0389", 48 * 60000 + 7038, 48070},
        {"4807.5", 48 * 60000 + 7500, 48075},
        {"4807.51", 48 * 60000 + 7510, 48075},
        {"4807.", 48 * 60000 + 7000, 48070},
        {"", 0, 0},
        {"4807", 48 * 60000 + 7000, 48070},
        {"01131.000", 11 * 60000 + 31000, 11310},
        {"545.4", 5 * 60000 + 45400, 5454},
        {"545", 5 * 60000 + 45000, 5450},
        {"-12.3", kGpsBadNumber, -123},
        {"-12", kGpsBadNumber, -120},
        {"-50.7", kGpsBadNumber, -507},
        {"12a", kGpsBadNumber, kGpsBadNumber},
        {"48.07.0", kGpsBadNumber, 480},
        {"99999999999999999999", kGpsBadNumber, kGpsBadNumber},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gpsParseMinutes(c.field), c.minutes) << '"' << c.field << '"';
        EXPECT_EQ(gpsParseTenths(c.field), c.tenths) << '"' << c.field << '"';
    }
}

TEST(GpsSentence, SplitsBehindTheNameAndCutsLongFields) {
    const nmea::SentenceBuffer gga = serialSplit(kSerialGga);
    // '*' ends a field just as ',' does, so the checksum digits "47" land in field 14, behind the
    // two empty fields.
    const std::vector<std::string> expected = {"123519", "4807.038", "N", "01131.000", "E", "1", "08",
                                               "0.9",    "545.4",    "M", "46.9",      "M", "",  "",
                                               "47"};
    // Slots behind the last field must be empty, so the loop runs over all of them and not just
    // over the expected ones.
    for (size_t i = 0; i < kGpsFieldCount; ++i)
        EXPECT_EQ(gga.fields[i], i < expected.size() ? expected[i] : "") << "field " << i;

    // The surplus digits are skipped up to the next comma, so the latitude still lands in field 1
    // and does not slip to another slot.
    const nmea::SentenceBuffer longField = serialSplit("$GPGGA," + std::string(40, '7') + ",4807.038,N");
    EXPECT_EQ(longField.fields[0], std::string(kGpsFieldMax, '7'));
    EXPECT_STREQ(longField.fields[1], "4807.038");

    // Twenty fields at most: the walk stops at the twentieth separator.
    std::string many = "$GPGSV";
    // Each number brings its own comma, giving "$GPGSV,0,1,2" and so on; field n therefore holds
    // the number n.
    for (int i = 0; i < 30; ++i)
        many += "," + std::to_string(i);
    const nmea::SentenceBuffer gsv = serialSplit(many);
    EXPECT_STREQ(gsv.fields[0], "0");
    EXPECT_STREQ(gsv.fields[kGpsFieldCount - 1], "19");

    // With fewer than eight characters there is nothing behind the name to split, and the split
    // must not read past the end.
    EXPECT_STREQ(serialSplit("$GP").fields[0], "");
    EXPECT_STREQ(serialSplit(std::string(300, 'x')).text, std::string(kGpsSentenceMax, 'x').c_str());
}

TEST(GpsSentence, ReadsAnglesAndAltitudesWithTheirStatus) {
    // The feet and metre rows show the conversion: 545.4 feet become 1662 tenths of a metre, and
    // 545.4 metres become 17889 tenths of a foot, which is 5454 * 3.28 = 17889.12 cut to a whole
    // number. The last two rows differ in the altitude: an empty value with a valid unit reads 0
    // and kGpsEmptyField, but a missing unit gives kGpsBadUnit even though the value is missing
    // too.
    const struct {
        std::string sentence;
        int32_t wantedUnit;
        SerialPosition expected;
    } cases[] = {
        {kSerialGga, 'M', {2887038, 0, 691000, 0, 5454, 0}},
        {serialGga("4807.038", "S", "01131.000", "W"), 'M', {-2887038, 0, -691000, 0, 5454, 0}},
        {serialGga("4807.038", "N", "01131.000", "E", "545.4", "F"), 'M', {2887038, 0, 691000, 0, 1662, 0}},
        {serialGga("4807.038", "N", "01131.000", "E", "545.4", "M"), 'F', {2887038, 0, 691000, 0, 17889, 0}},
        {serialGga("4807.038", "N", "01131.000", "E", "545.4", "K"), 'M',
         {2887038, 0, 691000, 0, kGpsBadUnit, kGpsBadUnit}},
        {serialGga("4807.038", "N", "01131.000", "E", "-50.7", "M"), 'M', {2887038, 0, 691000, 0, -507, 0}},
        // A field that does not parse keeps its code whatever the hemisphere.
        {serialGga("48a7.038", "S", "011x1.000", "W", "5a", "M"), 'M',
         {kGpsBadNumber, kGpsBadNumber, kGpsBadNumber, kGpsBadNumber, kGpsBadNumber, kGpsBadNumber}},
        // Empty fields read 0 but say so.
        {serialGga("", "", "01131.000", "", "", "M"), 'M',
         {0, kGpsEmptyField, 691000, kGpsEmptyField, 0, kGpsEmptyField}},
        {"$GPGGA,123519,4807.038,N", 'M', {2887038, 0, 0, kGpsEmptyField, kGpsBadUnit, kGpsBadUnit}},
    };
    // The positions are taken from fieldPositions rather than written out, so a wrong entry for
    // GGA shows up here too.
    const nmea::FieldPositions at = nmea::fieldPositions(kGpsFilterGga);
    for (const auto& c : cases) {
        const nmea::SentenceBuffer buffer = serialSplit(c.sentence);
        SerialPosition p{};
        p.latitude = nmea::readAngle(buffer, at.latitude, at.north, 'S', &p.latitudeStatus);
        p.longitude = nmea::readAngle(buffer, at.longitude, at.east, 'W', &p.longitudeStatus);
        p.altitude = nmea::readAltitude(buffer, at.altitude, at.unit, c.wantedUnit, &p.altitudeStatus);
        serialExpectPosition(p, c.expected, c.sentence);
    }
}

TEST(GpsSentence, KnowsNamesAndChecksums) {
    // The two answers are independent: a text without '*' passes the checksum even if its name is
    // unknown, while a known name may carry a wrong one. After '*' two hex digits are needed, in
    // either case, so "*6a" passes but "*4" and "*" do not. For "GNGGA,1" the exclusive or of the
    // characters is 0x55.
    const struct {
        const char* text;
        bool known, checksumOk;
    } cases[] = {
        {kSerialGga.c_str(), true, true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*46", true, false},
        {"$GPGGA,123519,4807.039,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true, false},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a", true, true},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", true, true},
        {"$GPGLL,4916.45,N,12311.12,W,225444,A*4", true, false},
        {"$GPGLL,4916.45,N,12311.12,W,225444,A*", true, false},
        {"$GPXTE,A,A,0.67,L,N*6F", true, true},
        {"$GPR00,A*0F", true, false},
        // Receivers of other satellite systems, or of several at once, talk
        // the same sentences; other talkers and codes stay unknown.
        {"$GNGGA,1*55", true, true},
        {"$GLGSV,1", true, true},
        {"$GAGLL,1*5C", true, true},
        {"$GBRMC,1*4F", true, false},
        {"$XXGGA,1", false, true},
        {"$GNZZZ", false, true},
        {"GNGGA,1", false, true},
        {"$GPZZZ", false, true},
        {"$GPGG", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gpsIsNmeaSentence(c.text), c.known) << c.text;
        EXPECT_EQ(gpsNmeaChecksumOk(c.text), c.checksumOk) << c.text;
    }
}

TEST(GpsSentence, AssemblesLinesWithoutCrAndDropsOverLongOnes) {
    nmea::LineAssembler assembler;
    std::vector<std::string> lines;
    // The repeating alphabet makes positions recognisable, so a tail cut at the wrong place would
    // not compare equal.
    std::string over;
    for (int i = 0; i < 300; ++i)
        over += static_cast<char>('a' + i % 26);
    const std::string exact(kGpsSentenceMax, 'e');
    for (char c : "one\r\n\r\n" + over + "\r\n" + exact + "\ntwo\r\n") {
        // The line is copied at once, because the assembler's buffer is reused from the next byte
        // on.
        if (assembler.take(c))
            lines.emplace_back(assembler.line(), assembler.length());
    }
    // The 257th character drops itself and the 256 before it; the last 43
    // arrive as a line of their own.
    const std::vector<std::string> expected = {"one", "", over.substr(257), exact, "two"};
    EXPECT_EQ(lines, expected);
}

TEST(GpsSerialParameters, AcceptOrRefuseByCode) {
    // The rows build on each other. Parity, stop bits and byte size answer a refused value with
    // the setting in force, so 7 for parity returns the 3 set just before, whereas filter and unit
    // return an error code. Baud 12345 is accepted here; that termios has no such rate shows only
    // at the start.
    const struct {
        int32_t value, code, result;
    } cases[] = {
        {102, kGpsParamFilter, 102},     {99, kGpsParamFilter, kGpsBadFilter},
        {'F', kGpsParamAltitudeUnit, 'F'}, {'N', kGpsParamAltitudeUnit, kGpsBadUnit},
        {9, kGpsParamBaud, 9},           {12345, kGpsParamBaud, 12345},
        {3, kGpsParamParity, 3},         {7, kGpsParamParity, 3},
        {2, kGpsParamStopBits, 2},       {3, kGpsParamStopBits, 2},
        {7, kGpsParamByteSize, 7},       {9, kGpsParamByteSize, 7},
        {4, kGpsParamByteSize, 7},       {1, 60, kGpsBadParameter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gpsSerialSetParameter(c.value, c.code), c.result) << c.code << " with " << c.value;
    // This test has no fixture, so without this call the odd settings would reach the tests that
    // run after it.
    gpstest::restoreReaderSettings();
}

TEST(GpsSerialPorts, ComeFromTheEnvironmentList) {
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_GPS_PORTS", "/dev/a:/dev/b::/dev/d:/e:/f:/g:/h:/i:/j");
    EXPECT_EQ(gpsSerialDevicePath(0), "/dev/a");
    EXPECT_EQ(gpsSerialDevicePath(1), "/dev/b");
    // The empty piece between the two colons keeps index 2, so the paths behind it do not move up.
    EXPECT_EQ(gpsSerialDevicePath(2), "");
    EXPECT_EQ(gpsSerialDevicePath(8), "/i");
    // The list does have a tenth path, "/j", but gpsSerialDevicePath offers indexes 0 to 8 only.
    EXPECT_EQ(gpsSerialDevicePath(9), "");
    EXPECT_EQ(gpsSerialDevicePath(-1), "");
}

TEST(GpsSerialPorts, FailuresLeaveTheCleanUpToTheStop) {
    vantorel::testing::TempFolder folder("gps-serial");
    const std::string plainFile = folder.write("not-a-terminal", "x");
    vantorel::testing::ScopedEnv env;
    // Index 0 names a file that does not exist, so opening fails with ENOENT. Index 1 opens, but a
    // plain file refuses the terminal calls with ENOTTY.
    env.set("VANTOREL_GPS_PORTS", folder.pathOf("missing") + ":" + plainFile);
    const struct {
        int32_t port;
        int32_t result;
        int error;
    } cases[] = {{9, kGpsBadPort, 0}, {-1, kGpsBadPort, 0}, {2, kGpsBadPort, 0},
                 {0, kGpsSystemError, ENOENT}, {1, kGpsSystemError, ENOTTY}};
    for (const auto& c : cases) {
        EXPECT_EQ(gpsSerialStart(c.port), c.result) << "port " << c.port;
        // An expected error of 0 marks the ports refused by number, for which no system error is
        // compared.
        if (c.error) {
            EXPECT_EQ(gpsSerialSystemError(), c.error) << "port " << c.port;
        }
        // The stop must succeed after a failed start too, because that is where a descriptor left
        // open is released.
        EXPECT_EQ(gpsSerialStop(), 0);
    }
    EXPECT_EQ(gpsSerialOpenPort(kGpsPortSlots), kGpsBadPort);
}

TEST(GpsSerialFirstField, IsRefusedBeforeTheSourceEverOpened) {
    // A process of its own: the opened-once flag is never cleared.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the program anew for this statement, so earlier tests in this
    // process cannot have set the flag. The child exits with 0 only if the copy was refused first
    // and, after the mark, gave an empty string in place of the 'x'.
    EXPECT_EXIT(
        {
            char16_t field[kGpsFieldMax + 1] = {u'x'};
            const bool refused = gpsSerialCopyFirstField(field) == kGpsNeverOpened;
            gpsSerialMarkOpened();
            std::exit(refused && gpsSerialCopyFirstField(field) == 0 && field[0] == u'\0' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GpsReaderTest, ConfiguresTheLineAndRestoresTheTerminalAtTheStop) {
    const termios before = pty_.settings();
    // A pseudo-terminal keeps the parity kind, the stop bits and the speed
    // but always runs 8 bits without parity (CS8, PARENB cleared).
    const struct {
        // Baud is given both as a rate and as a small code: 9 selects 115200 and 0 selects 110.
        // Mark and space parity differ only in PARODD.
        int32_t parity, stopBits, byteSize, baud;
        tcflag_t flags;
        speed_t speed;
    } cases[] = {
        {0, 0, 8, 4800, 0, B4800},
        {1, 2, 7, 9, PARODD | CSTOPB, B115200},
        {2, 0, 6, 57600, 0, B57600},
        {3, 0, 5, 0, PARODD | CMSPAR, B110},
        {4, 2, 8, 2400, CMSPAR | CSTOPB, B2400},
    };
    // CSIZE and PARENB are left out because the pseudo-terminal overrules them. CRTSCTS is in the
    // mask though no row expects it, so hardware flow control left on would fail.
    const tcflag_t lineBits = PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const auto& c : cases) {
        gpsSerialSetParameter(c.parity, kGpsParamParity);
        gpsSerialSetParameter(c.stopBits, kGpsParamStopBits);
        gpsSerialSetParameter(c.byteSize, kGpsParamByteSize);
        gpsSerialSetParameter(c.baud, kGpsParamBaud);
        // The start applies the parameters to the line, so they have to be set before it.
        startReader(kGpsFilterGga);
        const termios running = pty_.settings();
        EXPECT_EQ(running.c_cflag & lineBits, c.flags) << "parity " << c.parity;
        EXPECT_EQ(running.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
        EXPECT_EQ(cfgetispeed(&running), c.speed) << "baud " << c.baud;
        EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(running.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(running.c_cc[VMIN], 0);
        EXPECT_EQ(running.c_cc[VTIME], 0);
        EXPECT_EQ(gpsSerialStop(), 0);
        EXPECT_TRUE(vantorel::testing::sameTerminalSettings(pty_.settings(), before)) << "parity " << c.parity;
    }
}

TEST_F(GpsReaderTest, RefusesLineSettingsTermiosLacks) {
    const struct {
        int32_t code, value;
    } cases[] = {{kGpsParamBaud, 12345}, {kGpsParamStopBits, 1}};
    const termios before = pty_.settings();
    for (const auto& c : cases) {
        // Each case begins from good settings; otherwise the rate 12345 would remain and the stop
        // bit case would fail for the wrong reason.
        gpstest::restoreReaderSettings();
        gpsSerialSetParameter(c.value, c.code);
        EXPECT_EQ(gpsSerialStart(0), kGpsSystemError) << c.code << " with " << c.value;
        EXPECT_EQ(gpsSerialSystemError(), EINVAL);
        // The refused start may have left the port open, and the terminal comparison below needs
        // it closed and restored.
        gpsSerialStop();
        EXPECT_TRUE(vantorel::testing::sameTerminalSettings(pty_.settings(), before));
    }
    // A refused start leaves nothing running: the next one works.
    gpstest::restoreReaderSettings();
    // startReader asserts a result of 0, so this call is itself the check.
    startReader(kGpsFilterGga);
}

TEST_F(GpsReaderTest, PublishesTheWantedSentencesFromRandomChunks) {
    // Every sentence differs, so that a case ends on the stream's last
    // wanted sentence: a case that ended early would leave part of its
    // stream to the next one.
    std::string stream;
    std::vector<std::string> sentences;
    for (int i = 0; i < 12; ++i) {
        sentences.push_back(serialGga("48" + std::to_string(10 + i) + ".038", "N", "01131.000", "E"));
        sentences.push_back(withChecksum("GPRMC,1235" + std::to_string(10 + i) +
                                         ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
    }
    for (const std::string& s : sentences)
        stream += s + "\r\n";
    // The list alternates GGA and RMC, so the last GGA is the second from the end. The raw filter
    // takes both kinds and ends on the last RMC.
    const std::string& lastGga = sentences[sentences.size() - 2];
    const std::string& lastRmc = sentences.back();
    const struct {
        int32_t filter;
        const char* sampledPrefix; // every published sentence begins so
        std::string last;
    } cases[] = {
        {kGpsFilterGga, "$GPGGA", lastGga},
        {kGpsFilterRmc, "$GPRMC", lastRmc},
        {kGpsFilterRaw, "$GP", lastRmc},
    };
    // The fixed seed repeats the same chunk sizes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const auto& c : cases) {
        startReader(c.filter);
        // A new start must not show the sentence of the previous case; until something is
        // published the text is empty and the angle is kGpsNoValue.
        EXPECT_EQ(publishedSentence(), "");
        EXPECT_EQ(gpsSerialLatitude(), kGpsNoValue);
        pty_.writeInChunks(stream, random, 23);
        std::vector<std::string> seen;
        ASSERT_TRUE(pollUntil([&] {
            const std::string now = publishedSentence();
            // Polling only samples the reader and may miss sentences, so the test checks what kind
            // it saw and how it ended, not how many there were.
            if (!now.empty() && (seen.empty() || seen.back() != now))
                seen.push_back(now);
            return now == c.last;
        })) << "filter " << c.filter << ": " << publishedSentence();
        for (const std::string& s : seen)
            EXPECT_EQ(s.rfind(c.sampledPrefix, 0), 0u) << "filter " << c.filter << " published " << s;
        EXPECT_EQ(gpsSerialStop(), 0);
    }
}

TEST_F(GpsReaderTest, GivesThePositionOfTheReadableSentence) {
    startReader(kGpsFilterGga);
    const struct {
        std::string sentence;
        SerialPosition expected;
    } cases[] = {
        {kSerialGga, {2887038, 0, 691000, 0, 5454, 0}},
        {serialGga("4807.038", "S", "01131.000", "W"), {-2887038, 0, -691000, 0, 5454, 0}},
        {serialGga("4807.038", "N", "01131.000", "E", "545.4", "F"), {2887038, 0, 691000, 0, 1662, 0}},
        {"$GPGGA,123519,4807.038,N", {2887038, 0, 0, kGpsEmptyField, kGpsBadUnit, kGpsBadUnit}},
    };
    for (const auto& c : cases) {
        // Each sentence differs from the one before, so the wait cannot be satisfied by the
        // previous row's sentence.
        sendAndWait(c.sentence + "\r\n", c.sentence);
        serialExpectPosition(serialPublishedPosition(), c.expected, c.sentence);
    }
    // Filters that offer no position, or no altitude.
    gpsSerialSetParameter(kGpsFilterRaw, kGpsParamFilter);
    // No new sentence has been sent: the GGA text is still readable, but the position is looked up
    // by the filter now set, and raw has none.
    EXPECT_EQ(gpsSerialLatitude(), kGpsNoValue);
    gpsSerialSetParameter(kGpsFilterRmc, kGpsParamFilter);
    int32_t status = 0;
    EXPECT_EQ(gpsSerialAltitude(&status), kGpsNoValue);
    EXPECT_EQ(status, kGpsNoValue);
}

TEST_F(GpsReaderTest, HoldKeepsTheReadableSentence) {
    startReader(kGpsFilterGga);
    const std::string first = serialGga("4801.000", "N", "01131.000", "E");
    sendAndWait(first + "\r\n", first);
    gpsSerialHold(1);
    std::string held;
    // The latitudes run from 4812 to 4817, none equal to the first sentence's 4801, so one
    // published in spite of the hold would be noticed.
    for (int i = 2; i < 8; ++i)
        held += serialGga("48" + std::to_string(10 + i) + ".000", "N", "01131.000", "E") + "\r\n";
    // Unwanted lines behind them, more than the terminal can buffer: once
    // they are written the reader has taken the held sentences.
    const std::string unwanted = withChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,") + "\r\n";
    while (held.size() < (size_t(1) << 16))
        held += unwanted;
    pty_.write(held);
    EXPECT_EQ(publishedSentence(), first);
    gpsSerialHold(2); // the lowest bit only: clears the hold
    // A latitude not used before, so its arrival proves that publishing resumed after the release.
    const std::string next = serialGga("4855.000", "N", "01131.000", "E");
    sendAndWait(next + "\r\n", next);
}

TEST_F(GpsReaderTest, DropsOverLongLinesAndCutsLongFields) {
    // Without this gpsSerialCopyFirstField could answer kGpsNeverOpened, depending on which tests
    // ran before.
    gpsSerialMarkOpened();
    startReader(kGpsFilterRaw);
    std::string over;
    for (int i = 0; i < 300; ++i)
        over += static_cast<char>('0' + i % 10);
    // Of the 300 characters the first 257 are lost, and the remaining 43 are published as a line,
    // which only the raw filter lets through.
    sendAndWait(over + "\r\n", over.substr(257));
    // "$GPGGA," has 7 characters, so the whole line is exactly kGpsSentenceMax long and must
    // survive uncut.
    const std::string exact = "$GPGGA," + over.substr(0, kGpsSentenceMax - 7);
    sendAndWait(exact + "\r\n", exact);

    // The raw filter offers no position, so GGA is needed for the latitude read at the end.
    gpsSerialSetParameter(kGpsFilterGga, kGpsParamFilter);
    const std::string longField = "$GPGGA," + std::string(40, '9') + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M";
    sendAndWait(longField + "\r\n", longField);
    char16_t field[kGpsFieldMax + 1];
    EXPECT_GT(gpsSerialCopyFirstField(field), 0);
    EXPECT_EQ(std::u16string(field), std::u16string(kGpsFieldMax, u'9'));
    // The cut in field 0 must not shift the latitude behind it.
    EXPECT_EQ(gpsSerialLatitude(), 2887038);
}

TEST_F(GpsReaderTest, SurvivesAMegabyteOfRandomBytes) {
    startReader(kGpsFilterGga);
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    pty_.write(noise);
    const std::string after = serialGga("4807.038", "S", "01131.000", "W");
    // The leading line end closes whatever the noise left unfinished; without it the sentence
    // would be glued to that rest and no longer begin with '$'.
    sendAndWait("\r\n" + after + "\r\n", after);
    EXPECT_EQ(gpsSerialLatitude(), -2887038);
    EXPECT_EQ(gpsSerialLongitude(), -691000);
}

TEST_F(GpsReaderTest, SecondStartIsRefusedAndTheReaderGoesOn) {
    startReader(kGpsFilterGga);
    // The refusal must leave the first reader's thread and port alone, which the sentence sent
    // next confirms.
    EXPECT_EQ(gpsSerialStart(0), kGpsAlreadyRunning);
    sendAndWait(kSerialGga + "\r\n", kSerialGga);
}

TEST_F(GpsReaderTest, StopsWhileTheDeviceKeepsTalking) {
    const termios before = pty_.settings();
    startReader(kGpsFilterRaw);
    std::atomic<bool> talking{true};
    std::thread writer([&] {
        const std::string line = kSerialGga + "\r\n";
        std::string pending = line;
        while (talking.load()) {
            // Only what the terminal took is erased, so the next write continues in the middle of
            // the line if need be.
            pending.erase(0, pty_.writeSome(pending));
            if (pending.empty())
                pending = line;
        }
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
    // ends the whole program.
    EXPECT_TRUE(pollUntil([] { return publishedSentence() == kSerialGga; }));
    // The writer is still running at this point; stopping it first would take away the situation
    // under test.
    EXPECT_EQ(gpsSerialStop(), 0);
    talking = false;
    writer.join();
    EXPECT_TRUE(vantorel::testing::sameTerminalSettings(pty_.settings(), before));
    // The device is free again.
    startReader(kGpsFilterGga);
}

TEST_F(GpsReaderTest, AgreesWithPynmea2AcrossHemispheres) {
    const std::string python = vantorel::testing::systemPython();
    ASSERT_TRUE(vantorel::testing::toolAvailable(python)) << vantorel::testing::missingTool("python3");
    // The rows cover the four hemisphere pairs, angles next to zero and next to the poles and the
    // date line, a negative altitude, and minutes with one to three decimals.
    const struct {
        int32_t filter;
        std::string sentence;
    } cases[] = {
        {kGpsFilterGga, kSerialGga},
        {kGpsFilterGga, serialGga("3352.128", "S", "15112.558", "E", "12.3", "M")},
        {kGpsFilterGga, serialGga("0000.001", "N", "00000.999", "W", "-3.5", "M")},
        {kGpsFilterGga, serialGga("8959.999", "S", "17959.999", "W", "8848.9", "M")},
        {kGpsFilterRmc, withChecksum("GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E")},
        {kGpsFilterRmc, withChecksum("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E")},
        {kGpsFilterRmc, withChecksum("GPRMC,120000,A,0130.5,N,10350.8,E,0.0,0.0,010120,,")},
        {kGpsFilterGll, withChecksum("GPGLL,4916.45,N,12311.12,W,225444,A")},
        {kGpsFilterGll, withChecksum("GPGLL,3352.1,S,01828.7,E,101010,A")},
        {kGpsFilterGll, withChecksum("GPGLL,5133.819,N,00008.123,E,090000,A")},
    };
    std::string input;
    // One sentence per line in table order, so line i of the output belongs to case i.
    for (const auto& c : cases)
        input += c.sentence + "\n";
    const std::string script = "import sys, pynmea2\n"
                               "for line in sys.stdin:\n"
                               "    m = pynmea2.parse(line.strip())\n"
                               "    print('%.9f %.9f %s' % (m.latitude, m.longitude, getattr(m, 'altitude', 0)))\n";
    const vantorel::testing::CommandResult oracle =
        vantorel::testing::runCommand(python + " -c " + vantorel::testing::shellQuoted(script), input);
    ASSERT_TRUE(oracle.ok()) << "pynmea2 (python3-nmea2) failed: " << oracle.output;
    const std::vector<std::string> lines = vantorel::testing::linesOf(oracle.output);
    // A missing or extra line would pair sentences with the wrong positions, so the count is
    // settled before the loop.
    ASSERT_EQ(lines.size(), std::size(cases)) << oracle.output;

    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& c = cases[i];
        const std::vector<double> expected = vantorel::testing::numbersOf(lines[i]);
        ASSERT_EQ(expected.size(), 3u) << lines[i];
        // A second start is refused while a reader runs, so the previous round's is stopped first;
        // in the first round there is none and the call does nothing harmful.
        gpsSerialStop();
        startReader(c.filter);
        sendAndWait(c.sentence + "\r\n", c.sentence);
        const SerialPosition p = serialPublishedPosition();
        EXPECT_EQ(p.latitudeStatus, 0) << c.sentence;
        EXPECT_EQ(p.longitudeStatus, 0) << c.sentence;
        // 60000 units make a degree: 2887038 / 60000 = 48.1173. One unit is about 1.7e-5 degrees,
        // so the tolerance of 1e-6 catches an angle that is off by one.
        EXPECT_NEAR(p.latitude / 60000.0, expected[0], 1e-6) << c.sentence;
        EXPECT_NEAR(p.longitude / 60000.0, expected[1], 1e-6) << c.sentence;
        // RMC and GLL sentences carry no altitude; the script prints 0 for them, which is not
        // compared.
        if (c.filter == kGpsFilterGga) {
            EXPECT_EQ(p.altitudeStatus, 0) << c.sentence;
            EXPECT_NEAR(p.altitude / 10.0, expected[2], 1e-9) << c.sentence;
        }
    }
}

TEST_F(GpsReaderTest, ReadsEveryTalkerAsPynmea2Does) {
    // Five talkers with three types and two fixes make 30 sentences, each with the position
    // pynmea2 read back from it.
    const std::vector<gpstest::TalkerSentence> sentences = gpstest::pynmea2Sentences({"GP", "GN", "GL", "GA", "GB"});
    ASSERT_FALSE(sentences.empty());
    // Looked up with at(), so a type not listed here throws instead of silently giving filter 0.
    const std::map<std::string, int32_t> filterOfType = {
        {"GGA", kGpsFilterGga}, {"RMC", kGpsFilterRmc}, {"GLL", kGpsFilterGll}};
    startReader(kGpsFilterRaw);
    for (const gpstest::TalkerSentence& s : sentences) {
        EXPECT_TRUE(gpsIsNmeaSentence(s.text.c_str())) << s.text;
        EXPECT_TRUE(gpsNmeaChecksumOk(s.text.c_str())) << s.text;
        // The filter changes under the running reader: the next wanted
        // sentence is published.
        ASSERT_EQ(gpsSerialSetParameter(filterOfType.at(s.type), kGpsParamFilter), filterOfType.at(s.type));
        // An ASSERT inside sendAndWait only leaves that helper. The wrapper ends the test as well,
        // so no position is compared for a sentence that never came.
        ASSERT_NO_FATAL_FAILURE(sendAndWait(s.text + "\r\n", s.text));
        const SerialPosition p = serialPublishedPosition();
        EXPECT_EQ(p.latitudeStatus, 0) << s.text;
        EXPECT_EQ(p.longitudeStatus, 0) << s.text;
        EXPECT_NEAR(p.latitude / 60000.0, s.latitude, 1e-6) << s.text;
        EXPECT_NEAR(p.longitude / 60000.0, s.longitude, 1e-6) << s.text;
        if (s.type == "GGA") {
            EXPECT_EQ(p.altitudeStatus, 0) << s.text;
            EXPECT_NEAR(p.altitude / 10.0, s.altitude, 1e-9) << s.text;
        }
    }
}
