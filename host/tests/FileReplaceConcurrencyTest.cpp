// Whole-file replacement from several threads at once: every writer gets a
// temporary file of its own, and a reader only ever sees a whole file,
// the old one or a new one, never a mix or a part.

#include "host/FileSys.h"
#include "testsupport/StressRounds.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kFileSize = 32 * 1024;

// A file of one repeated letter: whole exactly when every byte is that
// letter and the size is right.
std::string contentOf(char letter) { return std::string(kFileSize, letter); }

bool isWhole(const std::string& bytes) {
    return bytes.size() == kFileSize && bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replace(const std::string& target, const std::string& bytes) {
    host::IFileSys& fs = host::defaultFileSys();
    host::Path path = host::pathFromText(fs, target);
    try {
        host::replaceFileWhole(path, bytes);
    } catch (...) {
        fs.releasePath(path);
        throw;
    }
    fs.releasePath(path);
}

TEST(FileReplaceConcurrency, WritersNeverShareATemporaryAndReadersSeeOnlyWholeFiles) {
    const vantorel::testing::TempFolder folder("host-replace");
    const std::string target = folder.pathOf("shared.bin");
    replace(target, contentOf('a'));

    constexpr int kWriters = 4;
    const int rounds = vantorel::testing::stressRounds(40);
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (writing.load()) {
            if (!isWhole(readAll(target)))
                ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < rounds; ++round) {
                try {
                    replace(target, contentOf(char('b' + (w * rounds + round) % 24)));
                } catch (...) {
                    ++failures;
                }
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(isWhole(readAll(target)));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"shared.bin"}) << "no temporary file left behind";
}

} // namespace
