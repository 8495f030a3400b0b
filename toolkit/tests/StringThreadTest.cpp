// Several threads reading one String, and copies sharing its representation,
// at the same time: the character count and the remembered position are
// filled in by whichever reader comes first.

#include "toolkit/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vantorel::toolkit;

TEST(StringThreads, ReadersOfOneStringAllSeeTheTrueCharacters) {
    constexpr int kRounds = 20;
    constexpr int kThreads = 4;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Grüße aus Zürich, 北京 47°22′N 😀 ";
    for (int round = 0; round < kRounds; ++round) {
        // A fresh string each round, so that its count is still to be taken.
        const String shared(text);
        std::unique_ptr<wchar_t[]> expected(shared.toWideArray());
        const size_t n = std::wcslen(expected.get());
        std::atomic<int> mismatches{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t) {
            readers.emplace_back([&, t] {
                const String copy(shared);
                const String& read = t % 2 ? copy : shared;
                if (read.length() != n)
                    ++mismatches;
                // Each thread walks in its own order: forwards, backwards,
                // or in strides.
                for (size_t k = 0; k < n; ++k) {
                    const size_t i = t == 0 ? k : t == 1 ? n - 1 - k : (k * (t + 2)) % n;
                    if (read.charAt(unsigned(i)) != uint32_t(expected[i]))
                        ++mismatches;
                }
            });
        }
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(mismatches.load(), 0) << "round " << round;
    }
}
