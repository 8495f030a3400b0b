#include "webkit/InboxUpload.h"

#include "toolkit/files/FileOps.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::webkit {

namespace {

const char* const kStagingFolder = ".incoming";

} // namespace

InboxUpload::InboxUpload(std::string inbox) : inbox_(std::move(inbox)) {
    if (!inbox_.empty() && inbox_.back() != '/')
        inbox_ += '/';
}

InboxUpload::~InboxUpload() { discard(); }

bool InboxUpload::open() {
    discard();
    // No inbox set: never fall back to the current or the root folder.
    if (inbox_.empty())
        return false;
    const std::string folder = inbox_ + kStagingFolder;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    std::string pattern = folder + "/upload-XXXXXX";
    fd_ = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd_ < 0)
        return false;
    stagingPath_ = pattern;
    return true;
}

bool InboxUpload::write(const char* bytes, size_t count) {
    return fd_ >= 0 && toolkit::writeAll(fd_, bytes, count);
}

bool InboxUpload::commit(const std::string& fileName) {
    if (fd_ < 0)
        return false;
    // The staging file is private (mkostemp makes it 0600); the stored
    // package is readable by others, as a file the user saved would be.
    const bool ok = ::fchmod(fd_, 0644) == 0 && ::close(fd_) == 0;
    fd_ = -1;
    if (!ok || ::rename(stagingPath_.c_str(), (inbox_ + fileName).c_str()) != 0) {
        discard();
        return false;
    }
    stagingPath_.clear();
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
