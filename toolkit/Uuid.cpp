#include "toolkit/Uuid.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netpacket/packet.h>
#include <pthread.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/socket.h>

namespace vantorel::toolkit {

namespace {

// Fills buffer with bytes from the kernel's random source.
void randomBytes(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = getrandom(out, size, 0);
        if (n > 0) {
            out += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // No getrandom (very old kernels): the library's own source.
            std::random_device device;
            for (; size > 0; --size)
                *out++ = uint8_t(device());
        }
    }
}

// The address of the first network adapter that is neither loopback nor
// all zero; false when there is none.
bool firstAdapterAddress(uint8_t node[6]) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen < 6)
            continue;
        static const uint8_t zero[6] = {};
        if (std::memcmp(link->sll_addr, zero, 6) == 0)
            continue;
        std::memcpy(node, link->sll_addr, 6);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

// Forks seen by this process, counted by a handler run in each child: a
// generator that sees the count change starts afresh (a getpid call per
// identifier would cost a system call each time).
std::atomic<uint32_t> forkCount{0};

void countFork() {
    forkCount.fetch_add(1, std::memory_order_relaxed);
}

// The process-wide generation state, used under its lock.
class UuidGenerator {
public:
    struct Fields {
        uint32_t time;
        uint32_t counter;
        uint8_t clockSequence[2];
        uint8_t node[6];
    };

    UuidGenerator() { pthread_atfork(nullptr, nullptr, &countFork); }

    Fields next() {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t now = uint32_t(std::time(nullptr));
        // A fork copies this state: the child starts afresh so that it
        // does not repeat its parent's counters or random bytes.
        const uint32_t forks = forkCount.load(std::memory_order_relaxed);
        if (!started_ || forks != forksSeen_) {
            forksSeen_ = forks;
            start(now);
        }
        if (now > lastSecond_) {
            lastSecond_ = now;
            counter_ = randomCounterStart();
        } else {
            ++counter_;
        }
        Fields fields;
        fields.time = now;
        fields.counter = counter_;
        takeRandom(fields.clockSequence, sizeof fields.clockSequence);
        std::memcpy(fields.node, node_, sizeof node_);
        return fields;
    }

private:
    void start(uint32_t now) {
        started_ = true;
        poolLeft_ = 0;
        lastSecond_ = now;
        counter_ = randomCounterStart();
        if (!nodeKnown_) {
            if (!firstAdapterAddress(node_)) {
                // No adapter: a random address, marked as no adapter's by
                // its multicast bit.
                takeRandom(node_, sizeof node_);
                node_[0] |= 0x01;
            }
            nodeKnown_ = true;
        }
    }

    // Random bytes from a pool filled from the kernel a block at a time:
    // one system call per many identifiers instead of one each.
    void takeRandom(void* buffer, size_t size) {
        auto* out = static_cast<uint8_t*>(buffer);
        while (size > 0) {
            if (poolLeft_ == 0) {
                randomBytes(pool_, sizeof pool_);
                poolLeft_ = sizeof pool_;
            }
            const size_t n = std::min(size, poolLeft_);
            std::memcpy(out, pool_ + sizeof pool_ - poolLeft_, n);
            // Bytes handed out are not kept.
            std::memset(pool_ + sizeof pool_ - poolLeft_, 0, n);
            poolLeft_ -= n;
            out += n;
            size -= n;
        }
    }

    // Each second's counter starts at a random 28-bit value, so processes
    // that start in the same second on one machine do not produce the same
    // counter sequence; within a process the counter stays unique per
    // second.
    uint32_t randomCounterStart() {
        uint32_t value;
        takeRandom(&value, sizeof value);
        return value & 0x0FFFFFFF;
    }

    std::mutex mutex_;
    bool started_ = false;
    uint32_t forksSeen_ = 0;
    uint32_t lastSecond_ = 0;
    uint32_t counter_ = 0;
    uint8_t node_[6] = {};
    bool nodeKnown_ = false;
    uint8_t pool_[256] = {};
    size_t poolLeft_ = 0;
};

UuidGenerator& generator() {
    static UuidGenerator instance;
    return instance;
}

bool isHexDigit(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The hexadecimal value of digits [start, start + count) of text (the code
// points of a text, or the bytes of an ASCII one), read up to the first
// character that is not a hexadecimal digit.
template <class Chars>
uint32_t hexGroup(const Chars& text, size_t start, size_t count) {
    uint32_t value = 0;
    for (size_t i = start; i < start + count && isHexDigit(uint32_t(text[i])); ++i) {
        const uint32_t c = uint32_t(text[i]);
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Reads the groups of the dashed (separator 1) or plain (separator 0) form
// starting at offset.
template <class Chars>
void readFullForm(const Chars& text, size_t offset, size_t separator, uint32_t& data1, uint16_t& data2,
                  uint16_t& data3, uint8_t data4[8]) {
    size_t at = offset;
    data1 = hexGroup(text, at, 8);
    at += 8 + separator;
    data2 = uint16_t(hexGroup(text, at, 4));
    at += 4 + separator;
    data3 = uint16_t(hexGroup(text, at, 4));
    at += 4 + separator;
    data4[0] = uint8_t(hexGroup(text, at, 2));
    data4[1] = uint8_t(hexGroup(text, at + 2, 2));
    at += 4 + separator;
    for (int i = 2; i < 8; ++i, at += 2)
        data4[i] = uint8_t(hexGroup(text, at, 2));
}

// Reads the forms Uuid::parse takes from the characters of a text into the
// fields; false, the fields unchanged, for a text of another length.
template <class Chars>
bool readIdentifierForms(const Chars& chars, uint32_t& data1, uint16_t& data2, uint16_t& data3, uint8_t data4[8]) {
    const size_t length = chars.size();
    if (length == 36 || (length == 38 && chars[0] == '{')) {
        readFullForm(chars, length == 38 ? 1 : 0, 1, data1, data2, data3, data4);
    } else if (length == 32) {
        readFullForm(chars, 0, 0, data1, data2, data3, data4);
    } else if (length == 16 || (length == 18 && chars[0] == '0' && (chars[1] == 'x' || chars[1] == 'X'))) {
        const size_t at = length - 16;
        data1 = hexGroup(chars, at, 8);
        data2 = uint16_t(hexGroup(chars, at + 8, 4));
        data3 = uint16_t(hexGroup(chars, at + 12, 4));
        std::memset(data4, 0, 8);
    } else {
        return false;
    }
    return true;
}

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Made when the library loads, before other threads start, with its texts
// built so that later readers only read.
const Uuid& makeNull() {
    static const Uuid id(String("00000000-0000-0000-0000-000000000000"), true);
    id.text(0);
    id.text(1);
    return id;
}
const bool kNullMade = (makeNull(), true);

} // namespace

Uuid::Uuid() { generate(); }

Uuid::Uuid(const String& text, bool nullOnFailure) {
    if (!text.isEmpty())
        parse(text, true);
    else if (!nullOnFailure)
        generate();
}

Uuid::Uuid(const Uuid& other)
    : data1_(other.data1_), data2_(other.data2_), data3_(other.data3_) {
    std::memcpy(data4_, other.data4_, sizeof data4_);
}

Uuid& Uuid::operator=(const Uuid& other) {
    if (this != &other) {
        data1_ = other.data1_;
        data2_ = other.data2_;
        data3_ = other.data3_;
        std::memcpy(data4_, other.data4_, sizeof data4_);
        forgetTexts();
    }
    return *this;
}

Uuid::~Uuid() = default;

const Uuid& Uuid::null() { return makeNull(); }

const std::string& Uuid::unparsedText() const {
    static const std::string none;
    return rare_ ? rare_->unparsed : none;
}

const String& Uuid::keptText() const {
    static const String none;
    return rare_ ? rare_->kept : none;
}

void Uuid::setKeptText(const String& text) {
    // Most ids keep none: no rare part is made to hold an empty one.
    if (rare_ || !text.isEmpty())
        rare().kept = text;
}

void Uuid::forgetTexts() {
    if (!dashed_.isEmpty())
        dashed_ = String();
    if (rare_ && !rare_->dashless.isEmpty())
        rare_->dashless = String();
}

Uuid::Rare& Uuid::rare() const {
    if (!rare_)
        rare_ = std::make_unique<Rare>();
    return *rare_;
}

void Uuid::generate() {
    const UuidGenerator::Fields fields = generator().next();
    data1_ = fields.time;
    data2_ = uint16_t(fields.counter & 0xFFFF);
    data3_ = uint16_t(((fields.counter >> 16) & 0x0FFF) + 0x1000);
    data4_[0] = uint8_t((fields.clockSequence[0] & 0x3F) | 0x80);
    data4_[1] = fields.clockSequence[1];
    std::memcpy(data4_ + 2, fields.node, 6);
    forgetTexts();
}

void Uuid::setNull() {
    data1_ = 0;
    data2_ = data3_ = 0;
    std::memset(data4_, 0, sizeof data4_);
    forgetTexts();
}

int Uuid::compare(const Uuid& other) const {
    auto order = [](auto a, auto b) { return a < b ? -1 : a > b ? 1 : 0; };
    if (data1_ != other.data1_)
        return order(data1_, other.data1_);
    if (data2_ != other.data2_)
        return order(data2_, other.data2_);
    if (data3_ != other.data3_)
        return order(data3_, other.data3_);
    for (int i = 0; i < 8; ++i)
        if (data4_[i] != other.data4_[i])
            return order(data4_[i], other.data4_[i]);
    return 0;
}

const String& Uuid::text(int index) const {
    const int form = index == 1 ? 1 : 0;
    // Either form is made when first asked for (most identifiers are only
    // ever written with dashes); both begin with the prefix or a digit, so
    // an empty one has not been made.
    String& slot = textSlot(form);
    if (slot.isEmpty())
        updateText(form);
    return slot;
}

std::string Uuid::toStdString() const { return text(0).toStdString(); }

void Uuid::updateText(int form) const {
    // Hexadecimal digits written directly: this runs for every identifier
    // read or written, and formatting through printf dominated both.
    static const char kDigits[] = "0123456789ABCDEF";
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(data1_ >> (24 - 8 * i));
    bytes[4] = uint8_t(data2_ >> 8);
    bytes[5] = uint8_t(data2_);
    bytes[6] = uint8_t(data3_ >> 8);
    bytes[7] = uint8_t(data3_);
    std::memcpy(bytes + 8, data4_, 8);
    // The digits (36 with dashes) in place; only the prefix is copied.
    char digits[36];
    size_t length = 0;
    for (int i = 0; i < 16; ++i) {
        if (form == 0 && (i == 4 || i == 6 || i == 8 || i == 10))
            digits[length++] = '-';
        digits[length++] = kDigits[bytes[i] >> 4];
        digits[length++] = kDigits[bytes[i] & 0x0F];
    }
    const char* prefix = textPrefix();
    const size_t prefixLength = std::strlen(prefix);
    char inPlace[64];
    std::string onHeap;
    char* text = inPlace;
    if (prefixLength + length + 1 > sizeof inPlace) {
        onHeap.resize(prefixLength + length + 1);
        text = &onHeap[0];
    }
    std::memcpy(text, prefix, prefixLength);
    std::memcpy(text + prefixLength, digits, length);
    text[prefixLength + length] = '\0';
    textSlot(form) = String(text);
}

bool Uuid::parse(const String& text, bool nullOnFailure) {
    // Positions count characters (up to the first NUL, where the text's code
    // points end): an ASCII text, as identifiers are, is read from its bytes
    // rather than converted to code points first.
    const std::string_view bytes(text.c_str());
    const bool read = isAsciiText(bytes) ? readIdentifierForms(bytes, data1_, data2_, data3_, data4_)
                                         : readIdentifierForms(text.toWideString(), data1_, data2_, data3_, data4_);
    if (!read) {
        if (nullOnFailure)
            setNull();
        rare().unparsed = text.toStdString();
        return false;
    }
    if (rare_)
        rare_->unparsed.clear();
    forgetTexts();
    return true;
}

int compareUuidPointers(const Uuid* a, const Uuid* b) {
    if (!a || !b)
        return a == b ? 0 : a ? 1 : -1;
    return a->compare(*b);
}

} // namespace vantorel::toolkit
