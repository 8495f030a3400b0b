#include "pdfgeo/ManagedFileSys.h"

#include "host/Error.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit = vantorel::toolkit;
namespace vt = vantorel::testing;
using namespace vantorel::pdflkit;

namespace {

// A file system whose remove does nothing, leaving the file in place.
class KeepingFileSys : public host::ForwardingFileSys {
public:
    KeepingFileSys() : host::ForwardingFileSys(host::defaultFileSys()) {}
    void remove(host::Path) override { ++removes; }
    int removes = 0;
};

// A file system whose remove raises after doing nothing.
class FailingFileSys : public host::ForwardingFileSys {
public:
    FailingFileSys() : host::ForwardingFileSys(host::defaultFileSys()) {}
    void remove(host::Path) override { host::raiseError(host::errors::FileRemove); }
};

bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

constexpr const char* kTempNamesChild = "PDFGEO_TEMP_NAMES_CHILD";

// In the child run, before any test starts: prints three temporary path
// texts and whether their folder is private (mode 0700), then exits, which
// runs the exit-time clean-up.
int runTempNamesChildWhenAsked() {
    if (!std::getenv(kTempNamesChild))
        return 0;
    std::string report;
    ManagedFileSys& managed = ManagedFileSys::instance();
    for (int i = 0; i < 3; ++i) {
        host::Path path = managed.tempPathName();
        report += managed.displayText(path) + "\n";
        managed.releasePath(path);
    }
    const std::string folder = toolkit::Path(toolkit::String(report.substr(0, report.find('\n')))).directory().toStdString();
    struct stat info;
    const bool madePrivate = ::stat(folder.c_str(), &info) == 0 && (info.st_mode & 0777) == 0700;
    report += madePrivate ? "private\n" : "not private\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
}

const int tempNamesChild = runTempNamesChildWhenAsked();

} // namespace

TEST(ManagedFileSys, IsRegisteredUnderItsName) {
    ManagedFileSys& managed = ManagedFileSys::instance();
    EXPECT_EQ(&ManagedFileSys::instance(), &managed);
    EXPECT_EQ(host::atomToString(managed.name()), "HYX:ManagedUniFileSys");
    EXPECT_EQ(host::findFileSys(host::atomFromString("HYX:ManagedUniFileSys")), &managed);
}

TEST(ManagedFileSys, RemoveLeavesNoFileEvenWhenTheWrappedRemoveLeftIt) {
    vt::TempFolder folder("pdfgeo");
    KeepingFileSys keeping;
    ManagedFileSys managed(keeping);
    const std::string kept = folder.write("kept.bin", "x");
    host::Path path = host::pathFromText(managed, kept);
    managed.remove(path);
    EXPECT_EQ(keeping.removes, 1);
    EXPECT_FALSE(pathExists(kept));
    managed.releasePath(path);

    FailingFileSys failing;
    ManagedFileSys managedOverFailing(failing);
    const std::string raised = folder.write("raised.bin", "x");
    path = host::pathFromText(managedOverFailing, raised);
    host::CallFailure failure;
    EXPECT_FALSE(host::guardedRun([&] { managedOverFailing.remove(path); }, &failure));
    EXPECT_EQ(failure.code, host::errors::FileRemove);  // the wrapped error still reaches the caller
    EXPECT_FALSE(pathExists(raised));
    managedOverFailing.releasePath(path);
}

// The temporary names are made in a fresh run of this program, so that its
// exit shows the folder going away, the counter starts from 0 there, and no
// exit-time clean-up of this process (its fixture folders) runs twice.
TEST(ManagedFileSys, TemporaryNamesShareOneFolderRemovedAtExit) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    const vt::CommandResult child =
        vt::runCommand(std::string(kTempNamesChild) + "=1 " + vt::shellQuoted(self));
    ASSERT_TRUE(child.ok()) << child.output;

    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = child.output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(child.output.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << child.output;
    const std::string folder = toolkit::Path(toolkit::String(lines[0])).directory().toStdString();
    ASSERT_FALSE(folder.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], folder + "aaa_" + std::to_string(i));
    EXPECT_EQ(lines[3], "private");
    EXPECT_FALSE(pathExists(folder)) << folder;
}
