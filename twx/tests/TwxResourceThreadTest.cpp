// Resources of one package share its zip reader: read from several threads
// at once, detached from an archive that is gone, each gives its own bytes.
#include "twx/TwxArchive.h"

#include "testsupport/TempFolder.h"
#include "toolkit/String.h"
#include "twx/TwxResource.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::twx {
namespace {

// Four threads with three entries each make 12 resources a round. Each round opens the package
// anew, which gives a clash between threads 20 chances to show.
constexpr int kSharedReaderThreads = 4;
constexpr int kSharedReaderRounds = 20;
constexpr int kEntriesPerThread = 3;

// Number, letter and length differ between entries, so a mixed-up or shortened read cannot pass:
// entry 3 is "entry 3 " and 2003 times "d".
std::string sharedEntryText(int entry) {
    return "entry " + std::to_string(entry) + " " + std::string(size_t(2000 + entry), char('a' + entry % 26));
}

TEST(ZipTwxResourceThreads, DetachedResourcesOfOnePackageReadAtOnce) {
    const vantorel::testing::TempFolder folder("twx-resource-threads");
    const std::string package = folder.pathOf("shared.twz");
    std::string statements = "    z.writestr('shared.twx', b'<TWX/>')\n";
    const int entries = kSharedReaderThreads * kEntriesPerThread;
    for (int i = 0; i < entries; ++i)
        statements += "    z.writestr('e" + std::to_string(i) + ".txt', b'" + sharedEntryText(i) + "')\n";
    vantorel::twx::testing::makeZip(package, statements);

    for (int round = 0; round < kSharedReaderRounds; ++round) {
        std::vector<std::unique_ptr<TwxResource>> resources;
        {
            // The archive is destroyed at the end of this block, before any thread starts, so the
            // resources must keep alive what they read from.
            ZipTwxArchive archive{toolkit::String(package)};
            ASSERT_TRUE(archive.isOpen());
            for (int i = 0; i < entries; ++i)
                resources.emplace_back(archive.removeResource(toolkit::String("e" + std::to_string(i) + ".txt")));
        }
        // Sized before the threads start and never resized, so each thread can write its own slots
        // without a lock.
        std::vector<std::string> texts(resources.size());
        std::vector<std::thread> threads;
        for (int t = 0; t < kSharedReaderThreads; ++t) {
            threads.emplace_back([&, t] {
                // Thread 1 reads entries 1, 5 and 9; no entry is read by two threads.
                for (int i = t; i < entries; i += kSharedReaderThreads) {
                    const TwxResource& resource = *resources[size_t(i)];
                    // Null data leaves the text empty, which then fails the comparison on the main
                    // thread.
                    if (resource.data())
                        texts[size_t(i)].assign(reinterpret_cast<const char*>(resource.data()), resource.size());
                }
            });
        }
        // All threads are joined before the first assertion, which may leave the test early.
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < entries; ++i)
            ASSERT_EQ(sharedEntryText(i), texts[size_t(i)]) << "round " << round << ", entry " << i;
    }
}

} // namespace
} // namespace vantorel::twx
