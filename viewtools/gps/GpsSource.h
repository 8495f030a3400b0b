#pragma once
// The GPS position sources: one process-wide table of three operations
// (open, close, read) through which GPS tracking reads positions, filled for
// one of two kinds of source.
//
// - The serial source (kind kGpsSourceSerial) finds a port whose device
//   talks NMEA 0183 through the serial reader (GpsSerial.h) and turns its
//   latest GGA sentence ("$GPGGA", or "$GNGGA" and the other talkers the
//   reader knows) into degrees and metres.
// - The mock source (kind kGpsSourceMock) replays the lines of the file
//   "gpsmock.txt" in the system temporary folder, one position a line, over
//   and over, so that tracking can be driven without a receiver.
//
// A read gives longitude (degrees, east positive), latitude (degrees, north
// positive) and altitude (metres). (500, 500, 500) means a receiver without
// a fix; (1000, 1000) means a source still connecting (only the mock file
// produces it).
//
// Threads: everything here runs on the GUI thread. The serial open blocks
// its caller while it probes ports (up to the two probe waits a port, see
// GpsProbeWaits).

#include <cstdint>

namespace vantorel::viewtools {

constexpr int32_t kGpsSourceSerial = 1;
constexpr int32_t kGpsSourceMock = -2;

// The values of a read without a fix.
constexpr double kGpsNoFix = 500.0;
// The highest port number an automatic search of the serial source tries.
constexpr int32_t kGpsSearchLastPort = 16;
// The name of the mock file in the temporary folder.
constexpr const char* kGpsMockFileName = "gpsmock.txt";

// The source's operations. open takes a port number (ignored by the mock
// source; negative: the serial source searches the ports); read gives one
// position and false when the source has nothing to read from.
struct GpsSource {
    bool (*open)(int32_t port);
    void (*close)();
    bool (*read)(double& longitude, double& latitude, double& altitude);
};

// The process-wide table; it holds the serial source's operations until
// selectGpsSource refills it. A source opened through it is closed through
// it.
GpsSource& gpsSource();

// Fills the table for the kind (kGpsSourceMock or kGpsSourceSerial) and
// returns the result of its open with the port number; any other kind
// returns false and leaves the table as it was.
bool selectGpsSource(int32_t kind, int32_t port);

// The mock source. The open fails when the file does not exist or its text
// is not UTF-8; the read fails while no file is loaded. An empty line, and
// a file without lines, read as (0, 0, 0); otherwise the line's first three
// comma-separated fields are read as strtod reads them (leading blanks,
// sign, digits, point, exponent; the rest ignored) and a missing field
// reads as 0.
bool gpsMockOpen(int32_t port);
void gpsMockClose();
bool gpsMockRead(double& longitude, double& latitude, double& altitude);

// How long the serial source's probe waits for a known NMEA sentence on a
// port: up to firstMs, and when none has come by then, up to secondMs more.
// The probe ends as soon as one is seen.
struct GpsProbeWaits {
    int32_t firstMs = 1000;
    int32_t secondMs = 2000;
};
GpsProbeWaits gpsProbeWaits();
void setGpsProbeWaits(const GpsProbeWaits& waits);

// The serial source. The open probes the port, or with a negative port
// number the ports 0 to kGpsSearchLastPort in order until one answers, and
// then sets the reader to GGA sentences and altitudes in metres; false
// when no port answered (the reader is then stopped). The close stops the
// reader when this source started it. The read always returns true; it
// gives kGpsNoFix three times when the latest sentence is not a GGA
// sentence of a known talker, has an empty time, fails its checksum, holds
// a latitude or longitude field (or its hemisphere) that is empty or does
// not parse, an altitude or unit that does not parse, or puts the receiver
// at exactly (0, 0). An empty altitude reads as 0 m.
bool gpsSerialOpen(int32_t port);
void gpsSerialClose();
bool gpsSerialRead(double& longitude, double& latitude, double& altitude);
// One port's trial: starts the reader on it with every line published and
// succeeds when the latest line is a known NMEA sentence within the probe
// waits; on failure the reader is stopped again.
bool gpsSerialProbe(int32_t port);

} // namespace vantorel::viewtools
