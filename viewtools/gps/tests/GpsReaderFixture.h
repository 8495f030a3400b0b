#pragma once
// What the serial reader's tests share: sentences with their checksum, a
// reader started on a pseudo-terminal, and the reader's settings put back
// to their values at load after each test.

#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/gps/GpsSerial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
