// Loads that keep white space and loads that condense it, on several threads
// at once: TinyXML reads one process-wide condensing flag, so each load must
// still see the setting it asked for.

#include "toolkit/xml/TiXmlLoad.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vantorel::toolkit;

namespace {

constexpr const char* kDocument = "<note>\n  first  line\n\tsecond line \n</note>";
constexpr const char* kKept = "\n  first  line\n\tsecond line \n";
constexpr const char* kCondensed = "first line second line";

TEST(TiXmlLoadThreads, EachLoadSeesItsOwnWhiteSpaceSetting) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t) {
        loaders.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread alternates in its own phase, so both kinds
                // of load overlap throughout.
                const bool keep = (round + t) % 2 == 0;
                TiXmlDocument document;
                const bool loaded = TiXmlLoad::fromBytes(document, kDocument, TIXML_DEFAULT_ENCODING,
                                                         keep ? TiXmlWhiteSpace::Keep : TiXmlWhiteSpace::Condense);
                const TiXmlElement* root = document.RootElement();
                const char* text = loaded && root ? root->GetText() : nullptr;
                if (!text || std::string(text) != (keep ? kKept : kCondensed))
                    ++mismatches;
            }
        });
    }
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
