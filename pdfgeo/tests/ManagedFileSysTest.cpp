#include "pdfgeo/ManagedFileSys.h"

#include "host/Error.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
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

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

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
    EXPECT_FALSE(exists(kept));
    managed.releasePath(path);

    FailingFileSys failing;
    ManagedFileSys managedOverFailing(failing);
    const std::string raised = folder.write("raised.bin", "x");
    path = host::pathFromText(managedOverFailing, raised);
    host::CallFailure failure;
    EXPECT_FALSE(host::guardedRun([&] { managedOverFailing.remove(path); }, &failure));
    EXPECT_EQ(failure.code, host::errors::FileRemove);  // the wrapped error still reaches the caller
    EXPECT_FALSE(exists(raised));
    managedOverFailing.releasePath(path);
}

// The temporary names are made in a child process, so that its exit shows
// the folder going away and the counter starts from 0 there.
TEST(ManagedFileSys, TemporaryNamesShareOneFolderRemovedAtExit) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report;
        ManagedFileSys& managed = ManagedFileSys::instance();
        for (int i = 0; i < 3; ++i) {
            host::Path path = managed.tempPathName();
            report += managed.displayText(path) + "\n";
            managed.releasePath(path);
        }
        const toolkit::String folder = toolkit::Path(toolkit::String(report.substr(0, report.find('\n')))).directory();
        struct stat info;
        const bool madePrivate = ::stat(folder.c_str(), &info) == 0 && (info.st_mode & 0777) == 0700;
        report += madePrivate ? "private\n" : "not private\n";
        ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
        ::close(pipeEnds[1]);
        std::exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);  // runs the exit-time clean-up
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;

    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(report.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << report;
    const std::string folder = toolkit::Path(toolkit::String(lines[0])).directory().toStdString();
    ASSERT_FALSE(folder.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], folder + "aaa_" + std::to_string(i));
    EXPECT_EQ(lines[3], "private");
    EXPECT_FALSE(exists(folder)) << folder;
}
