/*
 * Forks children for test code that needs its own limits, and waits for them. runInChild applies
 * the limits between fork and body, so the parent keeps its own, and then translates the wait
 * status into one number.
 */
#include "testsupport/ChildProcess.h"

#include <cerrno>
#include <csignal>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel::testing {

namespace {

// Exit status of a child whose set-up failed.
constexpr int kSetUpFailed = 254;

// Version 3 of the interface splits the capabilities over 32-bit words, hence the division and
// remainder. Clearing the permitted set too keeps the child from raising them again.
bool dropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

bool limitFileSize(long long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // Only the soft limit changes; a value above the hard limit can make setrlimit fail.
    limit.rlim_cur = rlim_t(bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

int runInChild(const ChildOpts& opts, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if ((opts.obeyPermissions && !dropPermissionOverride()) ||
            (opts.fileSizeLimit > 0 && !limitFileSize(opts.fileSizeLimit)))
            _exit(kSetUpFailed);
        int status = 255;
        try {
            // Only the low byte survives: 256 becomes 0. A body must not return 254, which the
            // parent reads as a failed set-up.
            status = body() & 0xFF;
        } catch (...) {
            status = 255;
        }
        _exit(status);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    return code == kSetUpFailed ? -1 : code;
}

long endedProcessId() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child < 0)
        return -1;
    int status = 0;
    // Until it is waited for, an ended child still occupies its process id.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return long(child);
}

} // namespace vantorel::testing
