// The reader thread against its owner: publication while the owner holds
// and copies, and start/stop rounds while the device keeps talking. Built
// alone under ThreadSanitizer too.
#include "testsupport/StressRounds.h"
#include "viewtools/gps/GpsSerial.h"
#include "viewtools/gps/tests/GpsReaderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

using namespace vantorel::viewtools;
using vantorel::testing::pollUntil;
using vantorel::testing::stressRounds;
using vantorel::viewtools::gpstest::publishedSentence;
using vantorel::viewtools::gpstest::withChecksum;

namespace {

// GGA sentence number i: its angles tell which one it is.
std::string concurrencySentence(int i) {
    char body[128];
    // The remainders keep degrees and minutes in range while the angles vary. Sentence 100 carries
    // 1040.100,N and 10014.300,W with altitude 100.5.
    std::snprintf(body, sizeof body, "GPGGA,%06d,%02d%02d.%03d,N,%03d%02d.%03d,W,1,08,0.9,%d.5,M,46.9,M,,", i,
                  i % 90, i % 60, i % 1000, i % 180, (i / 7) % 60, (i * 3) % 1000, i);
    return withChecksum(body);
}

// The field behind the n-th comma of the sentence.
std::string concurrencyField(const std::string& sentence, int n) {
    // Field 0 is the name, so 2 is the latitude, 4 the longitude and 9 the altitude of a GGA
    // sentence. The sentence must hold at least n commas: a failed find plus one wraps to 0 and
    // starts over.
    size_t at = 0;
    for (int i = 0; i < n; ++i)
        at = sentence.find(',', at) + 1;
    return sentence.substr(at, sentence.find(',', at) - at);
}

// Keeps writing numbered sentences into the device until told to stop.
class ConcurrencyTalker {
public:
    explicit ConcurrencyTalker(vantorel::testing::PseudoTerminal& pty)
        : thread_([this, &pty] { talk(pty); }) {}
    // The flag must fall before the join, or talk() would never return. A talker declared inside a
    // test is destroyed before the fixture's pty_, which the thread uses by reference.
    ~ConcurrencyTalker() {
        talking_ = false;
        thread_.join();
    }

private:
    void talk(vantorel::testing::PseudoTerminal& pty) {
        int next = 0;
        std::string pending;
        while (talking_.load()) {
            if (pending.empty())
                pending = concurrencySentence(next++) + "\r\n";
            // The terminal may take only part of a sentence. The rest stays in pending and goes
            // out first next time, so no sentence is torn.
            const size_t written = pty.writeSome(pending);
            pending.erase(0, written);
            if (written == 0)
                std::this_thread::yield();
        }
    }

    // Declared before thread_ so that it is initialised when the thread starts reading it.
    std::atomic<bool> talking_{true};
    std::thread thread_;
};

} // namespace

using GpsReaderConcurrencyTest = gpstest::GpsReaderTest;

TEST_F(GpsReaderConcurrencyTest, HeldReadsComeFromOneSentence) {
    startReader(kGpsFilterGga);
    ConcurrencyTalker talker(pty_);
    const size_t wanted = static_cast<size_t>(stressRounds(15));
    std::set<std::string> seen;
    int mismatches = 0;
    ASSERT_TRUE(pollUntil(
        [&] {
            // The four reads up to the release are separate calls; without the hold the reader
            // could publish between them and mix two sentences.
            gpsSerialHold(1);
            const std::string sentence = publishedSentence();
            const int32_t latitude = gpsSerialLatitude();
            const int32_t longitude = gpsSerialLongitude();
            const int32_t altitude = gpsSerialAltitude();
            gpsSerialHold(0);
            (void)publishedSentence(); // an unheld copy between held reads
            if (sentence.empty())
                return false;
            seen.insert(sentence);
            // The values are parsed again from the copied text. Longitude is negated because each
            // generated sentence says W, and altitude needs no conversion because sentence and
            // setting both use metres. Mismatches are counted, not asserted, because the lambda
            // must return a bool.
            if (latitude != gpsParseMinutes(concurrencyField(sentence, 2).c_str()) ||
                longitude != -gpsParseMinutes(concurrencyField(sentence, 4).c_str()) ||
                altitude != gpsParseTenths(concurrencyField(sentence, 9).c_str()))
                ++mismatches;
            return seen.size() >= wanted;
        },
        std::chrono::milliseconds(60000)))
        << seen.size() << " sentences seen";
    EXPECT_EQ(mismatches, 0);
}

TEST_F(GpsReaderConcurrencyTest, StartAndStopWhileTheDeviceTalks) {
    // Taken before the first start, so each round is compared with the untouched terminal and not
    // with what an earlier round left.
    const termios before = pty_.settings();
    ConcurrencyTalker talker(pty_);
    const int rounds = stressRounds(12);
    for (int round = 0; round < rounds; ++round) {
        startReader(kGpsFilterGga);
        // Waiting for a sentence makes sure that the stop below meets a reader that is really
        // receiving.
        ASSERT_TRUE(pollUntil([] { return gpsIsNmeaSentence(publishedSentence().c_str()); })) << "round " << round;
        EXPECT_EQ(gpsSerialStop(), 0);
        EXPECT_TRUE(vantorel::testing::sameTerminalSettings(pty_.settings(), before)) << "round " << round;
    }
}
