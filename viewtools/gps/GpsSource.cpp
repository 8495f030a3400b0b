#include "viewtools/gps/GpsSource.h"

#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/NmeaSentence.h"

#include "toolkit/NumberText.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TextFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace vantorel::viewtools {

namespace {

// The mock file is read whole; a position file is a few lines.
constexpr uint32_t kMockSizeLimit = 16u * 1024u * 1024u;
// How often a probe looks at the latest sentence while it waits.
constexpr std::chrono::milliseconds kProbePollPeriod(10);

GpsSource sourceTable = {gpsSerialOpen, gpsSerialClose, gpsSerialRead};

std::unique_ptr<toolkit::TextFile> mockFile;
uint32_t mockNextLine = 0;

// Set while a probe runs or a port this source opened is open.
bool serialPortOpened = false;
GpsProbeWaits probeWaits;

// The line's three comma-separated values; a missing one stays 0.
void mockParseLine(const std::string& line, double values[3]) {
    size_t begin = 0;
    for (int i = 0; i < 3 && begin <= line.size(); ++i) {
        // The last value takes the rest of the line, commas and all.
        size_t end = i < 2 ? line.find(',', begin) : std::string::npos;
        if (end == std::string::npos)
            end = line.size();
        values[i] = toolkit::strtodLocale(line.substr(begin, end - begin).c_str(), nullptr);
        begin = end + 1;
    }
}

// Whether the latest published line is a known NMEA sentence within waitMs;
// ends as soon as one is seen.
bool probeAwaitSentence(int32_t waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    char sentence[kGpsSentenceMax + 1];
    for (;;) {
        if (gpsSerialCopySentence(sentence) > 0 && gpsIsNmeaSentence(sentence))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kProbePollPeriod, deadline - now));
    }
}

// The position of the readable GGA sentence (of any known talker); false
// when it gives no fix. Runs under the reader's hold flag, so that every
// field comes from the same sentence.
bool serialReadFix(double& longitude, double& latitude, double& altitude) {
    char sentence[kGpsSentenceMax + 1];
    gpsSerialCopySentence(sentence);
    if (!nmea::isSentence(sentence, "GGA") || !gpsNmeaChecksumOk(sentence))
        return false;
    char16_t time[kGpsFieldMax + 1];
    if (gpsSerialCopyFirstField(time) <= 0 || time[0] == 0)
        return false;
    // A failed field reports itself through its status: its value may be an
    // error code or a 0 that is no position.
    int32_t status = 0;
    const int32_t minutesEast = gpsSerialLongitude(&status);
    if (status != 0)
        return false;
    const int32_t minutesNorth = gpsSerialLatitude(&status);
    if (status != 0)
        return false;
    // A receiver without a height (an empty altitude field) still has a
    // position: the height then reads 0 m.
    const int32_t tenths = gpsSerialAltitude(&status);
    if (status != 0 && status != kGpsEmptyField)
        return false;
    if (minutesEast == 0 && minutesNorth == 0)
        return false;
    longitude = minutesEast / 60000.0;
    latitude = minutesNorth / 60000.0;
    altitude = tenths / 10.0;
    return true;
}

} // namespace

GpsSource& gpsSource() {
    return sourceTable;
}

bool selectGpsSource(int32_t kind, int32_t port) {
    if (kind == kGpsSourceMock)
        sourceTable = {gpsMockOpen, gpsMockClose, gpsMockRead};
    else if (kind == kGpsSourceSerial)
        sourceTable = {gpsSerialOpen, gpsSerialClose, gpsSerialRead};
    else
        return false;
    return sourceTable.open(port);
}

bool gpsMockOpen(int32_t /*port*/) {
    gpsMockClose();
    const toolkit::String path = toolkit::tempDirectory() + kGpsMockFileName;
    if (toolkit::checkAccess(path, 0) != 0)
        return false;
    auto file = std::make_unique<toolkit::TextFile>(path, kMockSizeLimit, toolkit::kCodecUtf8, toolkit::kCodecUtf8);
    if (!file->isValid())
        return false;
    mockFile = std::move(file);
    return true;
}

void gpsMockClose() {
    mockFile.reset();
    mockNextLine = 0;
}

bool gpsMockRead(double& longitude, double& latitude, double& altitude) {
    if (!mockFile)
        return false;
    double values[3] = {0.0, 0.0, 0.0};
    const auto& lines = mockFile->lines();
    if (lines.count() > 0) {
        if (mockNextLine >= lines.count())
            mockNextLine = 0;
        const toolkit::String* line = lines[mockNextLine++];
        if (line && !line->isEmpty())
            mockParseLine(line->toStdString(), values);
    }
    longitude = values[0];
    latitude = values[1];
    altitude = values[2];
    return true;
}

GpsProbeWaits gpsProbeWaits() {
    return probeWaits;
}

void setGpsProbeWaits(const GpsProbeWaits& waits) {
    probeWaits = waits;
}

bool gpsSerialProbe(int32_t port) {
    serialPortOpened = true;
    if (gpsSerialStart(port) >= 0) {
        gpsSerialSetParameter(kGpsFilterRaw, kGpsParamFilter);
        if (probeAwaitSentence(probeWaits.firstMs) || probeAwaitSentence(probeWaits.secondMs))
            return true;
    }
    // A start that failed halfway leaves its port to the stop as well.
    serialPortOpened = false;
    gpsSerialStop();
    return false;
}

bool gpsSerialOpen(int32_t port) {
    gpsSerialMarkOpened();
    bool found = false;
    if (port >= 0) {
        found = gpsSerialProbe(port);
    } else {
        for (int32_t candidate = 0; candidate <= kGpsSearchLastPort && !found; ++candidate)
            found = gpsSerialProbe(candidate);
    }
    if (!found)
        return false;
    gpsSerialSetParameter(kGpsFilterGga, kGpsParamFilter);
    gpsSerialSetParameter('M', kGpsParamAltitudeUnit);
    return true;
}

void gpsSerialClose() {
    if (!serialPortOpened)
        return;
    serialPortOpened = false;
    gpsSerialStop();
}

bool gpsSerialRead(double& longitude, double& latitude, double& altitude) {
    gpsSerialHold(1);
    if (!serialReadFix(longitude, latitude, altitude))
        longitude = latitude = altitude = kGpsNoFix;
    gpsSerialHold(0);
    return true;
}

} // namespace vantorel::viewtools
