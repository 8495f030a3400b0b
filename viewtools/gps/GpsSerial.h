#pragma once
// The serial NMEA 0183 reader: a small C-style layer with process-wide
// state, settings changed through numbered parameters, and results that are
// 0 or positive on success and fixed negative codes on failure.
//
// Ports. Port n opens the n-th device of a list: the colon-separated paths
// of the environment variable VANTOREL_GPS_PORTS when it is set, else the
// existing /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS*, in that order. The
// table has kGpsPortSlots slots (port numbers 0 to 8, COM1 to COM9 of the
// preferences); a port number outside them, or without a device in the
// list, fails at once with kGpsBadPort.
//
// A start opens the port (exclusively, raw, no flow control, reads that
// return at once), raises DTR and RTS, drains it and starts the reader
// thread, which assembles lines (CR ignored, LF ends one, lines over 256
// characters dropped as they overflow), splits the wanted sentences into
// fields and publishes them into one of two buffers under a mutex, unless
// the hold flag is set. The stop ends the thread cooperatively (it checks a
// flag on every 30 ms turn), restores the terminal settings the start found
// and closes the port.
//
// Threads: every function here is called from one thread (the GUI thread);
// only the reader thread runs beside it, and the two share the published
// buffers, the buffer roles and the hold flag under one mutex.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantorel::viewtools {

constexpr int32_t kGpsPortSlots = 9;

// Error results.
constexpr int32_t kGpsBadPort = -1;          // no slot or no device for the port number
constexpr int32_t kGpsPortClosed = -3;       // the slot holds no open port
constexpr int32_t kGpsNoByte = -100;         // no byte waiting
constexpr int32_t kGpsSystemError = -103;    // a system call failed (gpsSerialSystemError)
constexpr int32_t kGpsAlreadyRunning = -501; // start while the reader runs
constexpr int32_t kGpsBadParameter = -505;   // parameter code unknown
constexpr int32_t kGpsBadFilter = -506;      // sentence filter outside 100 to 104
constexpr int32_t kGpsBadNumber = -507;      // a numeric field holds another character
constexpr int32_t kGpsNoValue = -508;        // nothing published, or not offered by the filter
constexpr int32_t kGpsBadUnit = -509;        // unit letter refused
constexpr int32_t kGpsEmptyField = -510;     // status only: the value or its hemisphere field is empty
constexpr int32_t kGpsNeverOpened = -603;    // first-field copy before the serial source ever opened

// Parameter codes of gpsSerialSetParameter.
constexpr int32_t kGpsParamFilter = 51;      // 100 to 104
constexpr int32_t kGpsParamAltitudeUnit = 52; // 'F' to 'M'
constexpr int32_t kGpsParamBaud = 101;       // index 0 to 9 into the baud table, or bits per second
constexpr int32_t kGpsParamParity = 102;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
constexpr int32_t kGpsParamStopBits = 103;   // 0 one, 1 one and a half (refused by the start), 2 two
constexpr int32_t kGpsParamByteSize = 104;   // 5 to 8

// Sentence filters, each taking its sentence from any known talker ("$GP",
// "$GN", "$GL", "$GA", "$GB").
constexpr int32_t kGpsFilterRaw = 100;  // every line
constexpr int32_t kGpsFilterRmc = 101;  // "$GPRMC" (the value at load)
constexpr int32_t kGpsFilterGga = 102;  // "$GPGGA"
constexpr int32_t kGpsFilterGll = 103;  // "$GPGLL"
constexpr int32_t kGpsFilterGsv = 104;  // "$GPGSV"

// Sizes of the published buffers.
constexpr size_t kGpsSentenceMax = 256;  // characters of a line, without terminator
constexpr size_t kGpsFieldCount = 20;
constexpr size_t kGpsFieldMax = 11;      // characters of a field; longer ones are cut

// The device path of port n from the list above; empty when there is none.
std::string gpsSerialDevicePath(int32_t port);

int32_t gpsSerialSetParameter(int32_t value, int32_t code);
// The errno of the last failed system call (kGpsSystemError).
int gpsSerialSystemError();

// Opens and configures the port and starts the reader thread: 0, or
// kGpsAlreadyRunning, kGpsBadPort, kGpsSystemError (a baud rate termios does
// not know fails here too). A start that fails after opening the port
// leaves the clean-up to gpsSerialStop.
int32_t gpsSerialStart(int32_t port);
// Opens and configures the port only (the start's first step): 0 or an
// error code; the port stays in its slot on failure until the stop.
int32_t gpsSerialOpenPort(int32_t port);
// Stops the reader thread (joined), restores the port's terminal settings,
// closes it; always 0, harmless when nothing runs.
int32_t gpsSerialStop();

// The readable buffer's sentence text into buffer (at least
// kGpsSentenceMax + 1 bytes); its length, 0 when nothing is readable.
size_t gpsSerialCopySentence(char* buffer);
// The readable buffer's first field widened to 16 bits into buffer (at
// least kGpsFieldMax + 1 units): positive; 0 with an empty text when
// nothing is readable; kGpsNeverOpened before the serial source was ever
// opened (gpsSerialMarkOpened).
int32_t gpsSerialCopyFirstField(char16_t* buffer);
// Sets the hold flag to the flag's lowest bit: while set, nothing new is
// published.
void gpsSerialHold(int32_t flag);
// Set by the serial source's open; never cleared.
void gpsSerialMarkOpened();

// Thousandths of minutes (negative south and west), or kGpsNoValue /
// kGpsBadNumber. When status is given it gets 0, the error code, or
// kGpsEmptyField when the value or hemisphere field is empty (the value
// then reads 0), so that callers tell a failed field from a position.
int32_t gpsSerialLatitude(int32_t* status = nullptr);
int32_t gpsSerialLongitude(int32_t* status = nullptr);
// Tenths of the wanted altitude unit (parameter 52), or kGpsNoValue,
// kGpsBadNumber, kGpsBadUnit; status as above.
int32_t gpsSerialAltitude(int32_t* status = nullptr);

// Whether the text begins with one of the 18 known sentence names behind
// a known talker: "$GP" (GPS), "$GN" (several systems), "$GL", "$GA", "$GB".
bool gpsIsNmeaSentence(const char* text);
// Whether the sentence's "*hh" checksum matches the XOR of the characters
// between '$' and '*'; true for a sentence without a checksum.
bool gpsNmeaChecksumOk(const char* text);
// ddmm.mmm / dddmm.mmm to thousandths of minutes (fraction digits beyond
// the third ignored); kGpsBadNumber for a character other than a digit or a
// point; 0 for an empty field. A field without a point is degrees and
// minutes too.
int32_t gpsParseMinutes(const char* field);
// A decimal number to tenths ('-' allowed; digits beyond the first
// fraction digit ignored); kGpsBadNumber for another character; 0 for an
// empty field. A field without a fraction is scaled and signed too.
int32_t gpsParseTenths(const char* field);

} // namespace vantorel::viewtools
