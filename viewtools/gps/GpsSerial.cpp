/*
 * Reads NMEA sentences from a serial port on a background thread and offers the latest wanted one
 * to the owner's thread. gpsSerialStart opens and configures the port, then starts the reader,
 * which gathers bytes into lines, filters them and publishes them through two buffers that swap
 * roles. The copy and coordinate functions read the published buffer under the publication mutex.
 * gpsSerialStop ends and joins the thread before it closes the port. All state is process-wide, so
 * one reader runs at a time, and line settings must be made before the start that is to use them.
 */
#include "viewtools/gps/GpsSerial.h"

#include "viewtools/gps/NmeaSentence.h"
#include "viewtools/gps/SerialPort.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace vantorel::viewtools {

namespace {

using nmea::SentenceBuffer;

// Bits of a slot's flags byte.
constexpr unsigned kSlotDtrRaised = 1u;
constexpr unsigned kSlotRtsRaised = 2u;

// baudRate indexes this with settings 0 to 9, so the order and the ten entries must match the
// range tested there.
constexpr int32_t kBaudTable[] = {110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The rate a port is opened at before the start sets the wanted one.
constexpr int32_t kOpeningRate = 19200;
constexpr size_t kReceiveBufferSize = 1024;
// The reader's turn: it waits this long when nothing has arrived and after
// every published sentence.
constexpr std::chrono::milliseconds kReaderTurn(30);

struct PortSlot {
    serial::SerialPort port;
    unsigned flags = 0;
    int32_t number = -1;
};

// Touched on the owner's thread only, except the filter, which the reader
// thread reads for every line.
struct GpsSettings {
    std::atomic<int32_t> filter{kGpsFilterRmc};
    int32_t altitudeUnit = 'M';
    int32_t baud = 4800;
    serial::LineSettings line;
};

// What the reader thread and the owner share.
struct Publication {
    std::mutex mutex;
    SentenceBuffer buffers[2];
    int readable = -1; // -1 none, else 0 (A) or 1 (B)
    int filling = 0;
    // While set, the readable buffer stays as it is. Each getter locks on its own, so without a
    // hold a latitude and the longitude asked for next could come from different sentences.
    bool hold = false;
};

// The reader thread's life.
struct ReaderControl {
    // gpsSerialStop must have joined this before the program ends: destroying a std::thread that
    // is still joinable terminates the process.
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    bool running = false;
    int32_t port = -1;
};

std::array<PortSlot, kGpsPortSlots>& portTable() {
    static std::array<PortSlot, kGpsPortSlots> slots;
    return slots;
}

GpsSettings& settings() {
    static GpsSettings values;
    return values;
}

Publication& publication() {
    static Publication shared;
    return shared;
}

ReaderControl& reader() {
    static ReaderControl control;
    return control;
}

int lastSystemError = 0;
std::atomic<bool> openedOnce{false};

// Keeps errno for gpsSerialSystemError. It must be called straight after the failing step, because
// a later library call may change errno.
int32_t systemFailure() {
    lastSystemError = errno;
    return kGpsSystemError;
}

// Waits one turn; false when the stop asked the thread to end.
bool readerTurn() {
    ReaderControl& control = reader();
    std::unique_lock<std::mutex> lock(control.mutex);
    // wait_for returns the predicate's value, so a stop cuts the turn short and a spurious wake-up
    // does not. A stop requested before the wait began is seen at once.
    return !control.wake.wait_for(lock, kReaderTurn, [&] { return control.stopRequested; });
}

bool readerStopRequested() {
    ReaderControl& control = reader();
    std::lock_guard<std::mutex> lock(control.mutex);
    return control.stopRequested;
}

// Takes one finished line into the buffer being filled and publishes it
// when the filter wants it; whether it was wanted.
bool readerTakeLine(const nmea::LineAssembler& line) {
    Publication& shared = publication();
    SentenceBuffer* filling = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        filling = &shared.buffers[shared.filling];
        nmea::setText(*filling, line.line(), line.length());
    }
    // The buffer being filled is never the readable one, so its fields are
    // written without the lock.
    if (!nmea::sentenceWanted(filling->text, settings().filter.load()))
        return false;
    nmea::splitFields(*filling);
    std::lock_guard<std::mutex> lock(shared.mutex);
    // The first wanted sentence fills buffer 0, which becomes readable while 1 is filled next; the
    // second swaps them back. Under a hold nothing swaps, and the next line overwrites this one.
    // The result is still true, so the reader pauses as usual.
    if (!shared.hold) {
        shared.readable = shared.filling;
        shared.filling = 1 - shared.filling;
    }
    return true;
}

void readerThread(serial::SerialPort* port) {
    unsigned char received[kReceiveBufferSize];
    size_t count = 0;
    size_t next = 0;
    nmea::LineAssembler line;
    while (!readerStopRequested()) {
        if (next == count) {
            count = port->readBlock(received, sizeof received);
            next = 0;
            if (count == 0) {
                readerTurn();
                continue;
            }
        }
        // Only a finished line reaches readerTakeLine, and only a wanted one costs a turn. Bytes
        // left in the block stay there: if a line ends at received[69], reading goes on at
        // received[70] after the pause.
        if (line.take(static_cast<char>(received[next++])) && readerTakeLine(line))
            readerTurn();
    }
}

void resetPublication() {
    Publication& shared = publication();
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (SentenceBuffer& buffer : shared.buffers)
        buffer = SentenceBuffer();
    // Makes the getters report no value until the new run publishes, instead of a sentence from
    // the previous port.
    shared.readable = -1;
    shared.filling = 0;
}

// A setting of 0 to 9 is a table index and any other value is the rate itself: both 4 and 4800
// give 4800.
int32_t baudRate() {
    const int32_t baud = settings().baud;
    return baud >= 0 && baud <= 9 ? kBaudTable[baud] : baud;
}

int32_t startReaderThread(int32_t port) {
    ReaderControl& control = reader();
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        // Cleared before the thread exists; the flag left by the last stop would otherwise end the
        // new thread at its first check.
        control.stopRequested = false;
    }
    try {
        control.thread = std::thread(readerThread, &portTable()[static_cast<size_t>(port)].port);
    } catch (const std::system_error& error) {
        errno = error.code().value();
        return systemFailure();
    }
    control.running = true;
    return 0;
}

int32_t notOffered(int32_t* status) {
    if (status)
        *status = kGpsNoValue;
    return kGpsNoValue;
}

// Reads one field of the readable buffer under the lock with `read`.
template <typename Read>
int32_t readPublished(int32_t* status, Read read) {
    Publication& shared = publication();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.readable < 0)
        return notOffered(status);
    // Runs with the mutex held, so the callable must not call anything that locks the publication
    // again: std::mutex is not recursive.
    return read(shared.buffers[shared.readable]);
}

} // namespace

std::string gpsSerialDevicePath(int32_t port) {
    if (port < 0 || port >= kGpsPortSlots)
        return std::string();
    return serial::devicePath(port);
}

int gpsSerialSystemError() { return lastSystemError; }

// The filter and the altitude unit answer an error code for a value outside their range. Parity,
// stop bits and byte size ignore such a value and return the one in force, so a parity of -1 just
// reads the setting. The baud value is stored unchecked and judged at the start. A new filter
// applies from the next line the reader takes.
int32_t gpsSerialSetParameter(int32_t value, int32_t code) {
    GpsSettings& s = settings();
    switch (code) {
    case kGpsParamFilter:
        if (value < kGpsFilterRaw || value > kGpsFilterGsv)
            return kGpsBadFilter;
        s.filter.store(value);
        return value;
    case kGpsParamAltitudeUnit:
        if (value < 'F' || value > 'M')
            return kGpsBadUnit;
        s.altitudeUnit = value;
        return value;
    case kGpsParamBaud:
        s.baud = value;
        return value;
    case kGpsParamParity:
        if (value >= 0 && value <= 4)
            s.line.parity = value;
        return s.line.parity;
    case kGpsParamStopBits:
        if (value >= 0 && value <= 2)
            s.line.stopBits = value;
        return s.line.stopBits;
    case kGpsParamByteSize:
        if (value >= 5 && value <= 8)
            s.line.byteSize = value;
        return s.line.byteSize;
    default:
        return kGpsBadParameter;
    }
}

int32_t gpsSerialOpenPort(int32_t port) {
    const std::string path = gpsSerialDevicePath(port);
    if (path.empty())
        return kGpsBadPort;
    PortSlot& slot = portTable()[static_cast<size_t>(port)];
    slot.flags = 0;
    if (!slot.port.open(path))
        return systemFailure();
    speed_t opening = B19200;
    serial::speedOf(kOpeningRate, opening);
    if (!slot.port.configure(settings().line, opening))
        return systemFailure();
    slot.number = port;
    return 0;
}

int32_t gpsSerialStart(int32_t port) {
    ReaderControl& control = reader();
    if (control.running)
        return kGpsAlreadyRunning;
    // Noted before anything can fail, so that gpsSerialStop can still close the port after a start
    // that got only part of the way.
    control.port = port;
    resetPublication();
    const int32_t opened = gpsSerialOpenPort(port);
    if (opened < 0)
        return opened;
    PortSlot& slot = portTable()[static_cast<size_t>(port)];
    speed_t speed = B0;
    if (!serial::speedOf(baudRate(), speed)) {
        // speedOf answers only true or false, so an errno is supplied for systemFailure to record.
        errno = EINVAL;
        return systemFailure();
    }
    if (!slot.port.configure(settings().line, speed))
        return systemFailure();
    const unsigned raised = slot.port.raiseControlLines();
    slot.flags = (raised & 1u ? kSlotDtrRaised : 0u) | (raised & 2u ? kSlotRtsRaised : 0u);
    slot.port.drain();
    return startReaderThread(port);
}

int32_t gpsSerialStop() {
    ReaderControl& control = reader();
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.stopRequested = true;
    }
    control.wake.notify_all();
    // The reader uses the port until it ends, so the join must come before the close. It is
    // skipped when no thread was started.
    if (control.thread.joinable())
        control.thread.join();
    control.running = false;
    if (control.port >= 0 && control.port < kGpsPortSlots) {
        PortSlot& slot = portTable()[static_cast<size_t>(control.port)];
        slot.port.close();
        slot.flags = 0;
    }
    control.port = -1;
    return 0;
}

size_t gpsSerialCopySentence(char* buffer) {
    Publication& shared = publication();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // An empty string before the first publication. The copy is made under the lock, because the
    // reader refills this buffer after the next swap. The caller's buffer must have room for the
    // sentence and its final zero.
    const char* text = shared.readable < 0 ? "" : shared.buffers[shared.readable].text;
    const size_t length = std::strlen(text);
    std::memcpy(buffer, text, length + 1);
    return length;
}

int32_t gpsSerialCopyFirstField(char16_t* buffer) {
    if (!openedOnce.load())
        return kGpsNeverOpened;
    Publication& shared = publication();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.readable < 0) {
        buffer[0] = u'\0';
        return 0;
    }
    const char* field = shared.buffers[shared.readable].fields[0];
    size_t n = 0;
    // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (; field[n]; ++n)
        buffer[n] = static_cast<char16_t>(static_cast<unsigned char>(field[n]));
    buffer[n] = u'\0';
    return 1;
}

void gpsSerialHold(int32_t flag) {
    Publication& shared = publication();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Only the lowest bit counts: 3 sets the hold and 2 releases it.
    shared.hold = (flag & 1) != 0;
}

void gpsSerialMarkOpened() { openedOnce.store(true); }

int32_t gpsSerialLatitude(int32_t* status) {
    const nmea::FieldPositions at = nmea::fieldPositions(settings().filter.load());
    // A negative position means that the sentence chosen by the filter has no such field, so no
    // buffer is looked at.
    if (at.latitude < 0)
        return notOffered(status);
    return readPublished(status, [&](const SentenceBuffer& buffer) {
        return nmea::readAngle(buffer, at.latitude, at.north, 'S', status);
    });
}

int32_t gpsSerialLongitude(int32_t* status) {
    const nmea::FieldPositions at = nmea::fieldPositions(settings().filter.load());
    if (at.longitude < 0)
        return notOffered(status);
    return readPublished(status, [&](const SentenceBuffer& buffer) {
        return nmea::readAngle(buffer, at.longitude, at.east, 'W', status);
    });
}

int32_t gpsSerialAltitude(int32_t* status) {
    const nmea::FieldPositions at = nmea::fieldPositions(settings().filter.load());
    if (at.altitude < 0)
        return notOffered(status);
    const int32_t unit = settings().altitudeUnit;
    return readPublished(status, [&](const SentenceBuffer& buffer) {
        return nmea::readAltitude(buffer, at.altitude, at.unit, unit, status);
    });
}

} // namespace vantorel::viewtools
