#include "webkit/InboxUpload.h"

#include "toolkit/files/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantorel::webkit {

namespace {

const char* const kStagingFolder = ".incoming";

// The name of the copy-th upload of a name: "name.twz", "name (2).twz" ...
std::string copyName(const std::string& baseName, const std::string& extension, int copy) {
    return copy == 1 ? baseName + extension : baseName + " (" + std::to_string(copy) + ")" + extension;
}

} // namespace

InboxUpload::InboxUpload(std::string inbox, uint64_t reserveBytes)
    : inbox_(std::move(inbox)), reserveBytes_(reserveBytes) {
    if (!inbox_.empty() && inbox_.back() != '/')
        inbox_ += '/';
}

InboxUpload::~InboxUpload() { discard(); }

bool InboxUpload::open() {
    discard();
    // No inbox set: never fall back to the current or the root folder.
    if (inbox_.empty()) {
        errno = ENOENT;
        return failed();
    }
    const std::string folder = inbox_ + kStagingFolder;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failed();
    std::string pattern = folder + "/upload-XXXXXX";
    fd_ = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd_ < 0)
        return failed();
    stagingPath_ = pattern;
    return true;
}

bool InboxUpload::write(const char* bytes, size_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        return failed();
    }
    return toolkit::writeAll(fd_, bytes, count) || failed();
}

bool InboxUpload::failed() {
    lastError_ = errno;
    return false;
}

bool InboxUpload::outOfRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

std::string InboxUpload::commit(const std::string& baseName, const std::string& extension) {
    if (fd_ < 0) {
        errno = EBADF;
        failed();
        return std::string();
    }
    // The staging file is private (mkostemp makes it 0600); the stored
    // package is readable by others, as a file the user saved would be.
    // Closing may report a failed write-back (ENOSPC, EDQUOT).
    const bool modeSet = ::fchmod(fd_, 0644) == 0 || failed();
    const bool closed = ::close(fd_) == 0 || failed();
    fd_ = -1;
    if (modeSet && closed) {
        errno = EEXIST; // stays when every name is taken
        for (int copy = 1; copy <= kMaxNameTries && errno == EEXIST; ++copy) {
            const std::string name = copyName(baseName, extension, copy);
            if (moveWithoutReplacing(name)) {
                stagingPath_.clear();
                return name;
            }
        }
        failed();
    }
    discard();
    return std::string();
}

bool InboxUpload::moveWithoutReplacing(const std::string& fileName) {
    const std::string target = inbox_ + fileName;
    if (::renameat2(AT_FDCWD, stagingPath_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a new link fails on an existing
    // name just as atomically.
    if (::link(stagingPath_.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(stagingPath_.c_str());
    return true;
}

bool InboxUpload::keepsReserve(uint64_t moreBytes) const {
    uint64_t free = 0;
    if (!readFreeBytes(free))
        return true;
    return free >= moreBytes && free - moreBytes >= reserveBytes_;
}

uint64_t InboxUpload::freeBytes() const {
    uint64_t free = 0;
    return readFreeBytes(free) ? free : 0;
}

// The bytes an unprivileged writer may still use on the inbox's file system.
bool InboxUpload::readFreeBytes(uint64_t& free) const {
    struct statvfs status {};
    if (inbox_.empty() || ::statvfs(inbox_.c_str(), &status) != 0)
        return false;
    free = uint64_t(status.f_bavail) * status.f_frsize;
    return true;
}

void InboxUpload::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!stagingPath_.empty())
        ::unlink(stagingPath_.c_str());
    stagingPath_.clear();
}

} // namespace vantorel::webkit
