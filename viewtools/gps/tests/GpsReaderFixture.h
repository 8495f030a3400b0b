#pragma once
// What the serial reader's tests share: sentences with their checksum,
// sentences of every talker made by pynmea2, a reader started on a
// pseudo-terminal, and the reader's settings put back to their values at
// load after each test.

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/gps/GpsSerial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vantorel::viewtools::gpstest {

// "$" + body + "*hh" with the checksum of the body.
inline std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return "$" + body + "*" + hex;
}

// A sentence that pynmea2 (python3-nmea2) rendered, with the position it
// reads back from it in degrees and metres (0 m where the type has none).
struct TalkerSentence {
    std::string talker; // "GP", "GN", ...
    std::string type;   // "GGA", "RMC" or "GLL"
    std::string text;
    double latitude = 0, longitude = 0, altitude = 0;
};

// GGA, RMC and GLL sentences of each talker, for a fix north-east and one
// south-west. Fails the test and returns nothing when pynmea2 cannot run:
// it is the oracle, never optional.
inline std::vector<TalkerSentence> pynmea2Sentences(const std::vector<std::string>& talkers) {
    const std::string script =
        "import sys, pynmea2\n"
        "fixes = [('4807.038', 'N', '01131.000', 'E', '545.4'), ('3352.128', 'S', '15112.558', 'W', '12.3')]\n"
        "for talker in sys.argv[1:]:\n"
        "    for lat, ns, lon, ew, alt in fixes:\n"
        "        for m in (pynmea2.GGA(talker, 'GGA', ('123519', lat, ns, lon, ew, '1', '08', '0.9', alt, 'M',\n"
        "                                              '46.9', 'M', '', '')),\n"
        "                  pynmea2.RMC(talker, 'RMC', ('123519', 'A', lat, ns, lon, ew, '022.4', '084.4',\n"
        "                                              '230394', '003.1', 'W')),\n"
        "                  pynmea2.GLL(talker, 'GLL', (lat, ns, lon, ew, '225444', 'A'))):\n"
        "            back = pynmea2.parse(str(m))\n"
        "            print(talker, m.sentence_type, str(m))\n"
        "            print('%.9f %.9f %s' % (back.latitude, back.longitude, getattr(back, 'altitude', 0)))\n";
    std::string command = testing::systemPython() + " -c " + testing::shellQuoted(script);
    for (const std::string& talker : talkers)
        command += " " + testing::shellQuoted(talker);
    const testing::CommandResult oracle = testing::runCommand(command + " 2>&1");
    std::vector<TalkerSentence> sentences;
    if (!oracle.ok()) {
        ADD_FAILURE() << "pynmea2 (Debian package python3-nmea2) did not run: " << oracle.output;
        return sentences;
    }
    const std::vector<std::string> lines = testing::linesOf(oracle.output);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        TalkerSentence s;
        const size_t first = lines[i].find(' ');
        const size_t second = lines[i].find(' ', first + 1);
        s.talker = lines[i].substr(0, first);
        s.type = lines[i].substr(first + 1, second - first - 1);
        s.text = lines[i].substr(second + 1);
        const std::vector<double> position = testing::numbersOf(lines[i + 1]);
        if (position.size() != 3) {
            ADD_FAILURE() << "pynmea2 read back no position: " << lines[i + 1];
            return {};
        }
        s.latitude = position[0];
        s.longitude = position[1];
        s.altitude = position[2];
        sentences.push_back(s);
    }
    EXPECT_EQ(sentences.size(), talkers.size() * 6) << oracle.output;
    return sentences;
}

// The readable sentence's text.
inline std::string publishedSentence() {
    char text[kGpsSentenceMax + 1];
    const size_t length = gpsSerialCopySentence(text);
    return std::string(text, length);
}

inline void restoreReaderSettings() {
    gpsSerialStop();
    gpsSerialHold(0);
    gpsSerialSetParameter(kGpsFilterRmc, kGpsParamFilter);
    gpsSerialSetParameter('M', kGpsParamAltitudeUnit);
    gpsSerialSetParameter(4800, kGpsParamBaud);
    gpsSerialSetParameter(0, kGpsParamParity);
    gpsSerialSetParameter(0, kGpsParamStopBits);
    gpsSerialSetParameter(8, kGpsParamByteSize);
}

// A pseudo-terminal as port 0; the reader is started by the test, after it
// has set what it needs, and stopped with the settings restored afterwards.
class GpsReaderTest : public ::testing::Test {
protected:
    GpsReaderTest() { env_.set("VANTOREL_GPS_PORTS", pty_.devicePath()); }
    ~GpsReaderTest() override { restoreReaderSettings(); }

    void startReader(int32_t filter) {
        ASSERT_EQ(gpsSerialSetParameter(filter, kGpsParamFilter), filter);
        ASSERT_EQ(gpsSerialStart(0), 0) << pty_.devicePath() << " errno " << gpsSerialSystemError();
    }

    // Writes the lines with CR LF and waits until `last` is published.
    void sendAndWait(const std::string& lines, const std::string& last) {
        pty_.write(lines);
        ASSERT_TRUE(testing::pollUntil([&] { return publishedSentence() == last; }))
            << "never published: " << last << "\nreadable: " << publishedSentence();
    }

    testing::PseudoTerminal pty_;
    testing::ScopedEnv env_;
};

} // namespace vantorel::viewtools::gpstest
