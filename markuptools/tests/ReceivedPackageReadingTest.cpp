// How a received package is read for its announcement (and the Inbox list):
// only what the popup shows, the comment. A 3-MB upload that expands to a
// store of hundreds of megabytes once froze the viewer while the whole store
// was parsed on the user-interface thread, only to be announced unreadable;
// now a store past the size bound is refused by its recorded size, unread,
// and a store is read no further than its comment.
#include "markuptools/collaboration/ReceivedPackages.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixtures.h"
#include "twx/TwxArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace mt = vantorel::markuptools;
using vantorel::toolkit::String;

std::string zipped(const vantorel::testing::TempFolder& folder, const std::string& name,
                   const std::string& statements) {
    const std::string path = folder.pathOf(name);
    const auto written = vantorel::testing::writeZipWithPython(path, statements);
    EXPECT_TRUE(written.ok()) << written.output;
    return path;
}

// A 33 MiB store (some 400 KB uploaded) is refused with its size and the
// bound, naming the package; a store whose rest is broken (which a whole
// reading refuses) is announced with its comment, as only its start is read.
TEST(ReceivedPackageReading, TheAnnouncementReadsOnlyTheComment) {
    const vantorel::testing::TempFolder folder("received-reading");
    const std::string large =
        zipped(folder, "large.twz", vantorel::testing::largeStoreEntry("large.twx", 33, "Large survey"));
    const mt::PackageReading refused = mt::readPackage(String(large.c_str()));
    EXPECT_FALSE(refused.readable);
    EXPECT_TRUE(refused.comment.isEmpty());
    const std::string failure = refused.failure.toStdString();
    EXPECT_NE(failure.find(large), std::string::npos) << failure;
    EXPECT_NE(failure.find("more than the " + std::to_string(vantorel::twx::ZipTwxArchive::kMaxStoreSize) +
                           " a store may hold"),
              std::string::npos)
        << failure;

    const std::string broken =
        zipped(folder, "broken.twz", vantorel::testing::largeStoreEntry("broken.twx", 1, "Mill pond", true));
    const mt::PackageReading shown = mt::readPackage(String(broken.c_str()));
    EXPECT_TRUE(shown.readable) << shown.failure.c_str();
    EXPECT_EQ(shown.comment.toStdString(), "Mill pond");
}

} // namespace
