// A program run beside the test (testsupport/RunningCommand.h), whose
// output a thread of the object's own reads: run under ThreadSanitizer too.

#include "testsupport/RunningCommand.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A program that prints far more than a pipe holds runs to its end while
// the test reads nothing (it waits on the screen, runs a tool), and every
// byte is there to read afterwards, as is a stopped program's.
TEST(RunningCommand, ProgramNeverWaitsForTheTestToRead) {
    const std::size_t size = 4 << 20;
    vantorel::testing::RunningCommand run("exec head -c " + std::to_string(size) + " /dev/zero");
    ASSERT_GT(run.pid(), 0);
    // Readable once the program has ended (not yet reaped).
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, run.pid(), 0));
    ASSERT_GE(ended, 0) << std::strerror(errno);
    pollfd polled{ended, POLLIN, 0};
    EXPECT_EQ(poll(&polled, 1, vantorel::testing::RunningCommand::kDefaultWaitMs), 1)
        << "the program is still writing";
    close(ended);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.output().size(), size);

    vantorel::testing::RunningCommand stopped("head -c 100000 /dev/zero; echo end; exec tail -f /dev/null");
    ASSERT_TRUE(stopped.readUntil("end\n"));
    stopped.stop();
    EXPECT_EQ(stopped.output().size(), 100004u);
}

} // namespace
