// The table of remembered results on several threads at once: threads ask
// for overlapping keys in different orders while the table fills and is
// emptied again, and every answer is the result of its own key. Run under
// the thread sanitizer, which reports any access outside the lock.
#include "pdfgeo/RememberedResults.h"

#include "testsupport/StressRounds.h"
#include "toolkit/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantorel::acrokit::RememberedResults;
using vantorel::toolkit::String;

TEST(RememberedResults, ThreadsGetTheResultOfTheirOwnKey) {
    // Fewer entries than keys: the table is emptied again and again.
    RememberedResults<String> table(7);
    constexpr int kKeys = 23;
    constexpr int kThreads = 4;
    const int rounds = vantorel::testing::stressRounds(200);
    std::atomic<int> wrong{0};
    std::atomic<int> computed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (int i = 0; i < kKeys; ++i) {
                    const int k = (i * (t + 1) + round) % kKeys;
                    const std::string key = "key " + std::to_string(k);
                    const String result = table.find(key, [&] {
                        ++computed;
                        return String(("result " + std::to_string(k)).c_str());
                    });
                    if (result.toStdString() != "result " + std::to_string(k))
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Remembered results were answered without computing them again.
    EXPECT_LT(computed.load(), kThreads * rounds * kKeys);
}

} // namespace
