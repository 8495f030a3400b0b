#pragma once
// Running a piece of a test in a forked child, under limits that should not
// hold for the test program itself: a file-size limit, or file permissions
// that bind even a program run as root.
//
// The child runs only the body and ends with _exit: test assertions made in
// it are lost, so the body returns a status that the parent checks. The
// fork copies only the calling thread: the body must not wait for other
// threads of the test program.

#include <functional>

namespace vantorel::testing {

struct ChildOpts {
    // Bytes a file may grow to (RLIMIT_FSIZE); 0 for no limit. SIGXFSZ is
    // ignored, so a write past the limit fails with EFBIG instead of ending
    // the child.
    long long fileSizeLimit = 0;
    // Drops the capabilities that let root ignore file permissions, so that
    // a read-only folder is read-only to the child even when the tests run
    // as root.
    bool obeyPermissions = false;
};

// body's result (0 to 255) as the child's exit status; 128 + the signal
// that ended the child; 255 when body threw; -1 when no child could be
// made or set up.
int runInChild(const ChildOpts& opts, const std::function<int()>& body);

// The id of a process that has ended and been waited for: one that names
// no running process (until the system gives the number out again); -1
// when no child could be made.
long endedProcessId();

} // namespace vantorel::testing
