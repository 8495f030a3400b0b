// A shapefile set's files read through a buffer of our own (see
// ShpReadFile.h).

#include "twx/ShpReadFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::shpkit {

namespace {

ShpReadFile* readFileOf(SAFile file) {
    // A shapelib handle is the address of a ShpReadFile from openHook, so the cast holds only for
    // handles made there.
    return reinterpret_cast<ShpReadFile*>(file);
}

// Reading modes only: "r" and "rb".
bool isReadMode(const char* access) {
    return access && (std::strcmp(access, "r") == 0 || std::strcmp(access, "rb") == 0);
}

SAFile openHook(const char* path, const char* access) {
    if (!isReadMode(access)) {
        errno = EINVAL;
        return nullptr;
    }
    // Ownership leaves the unique_ptr here and rides in the handle until closeHook deletes the
    // object. A failed open releases null, which shapelib sees as a file that did not open.
    return reinterpret_cast<SAFile>(ShpReadFile::open(path).release());
}

SAOffset readHook(void* out, SAOffset size, SAOffset count, SAFile file) {
    return SAOffset(readFileOf(file)->read(out, size_t(size), size_t(count)));
}

SAOffset writeHook(void*, SAOffset, SAOffset, SAFile) {
    errno = EBADF;
    return 0;
}

// As the default hooks: the offset passed on as a long, fseek's answer
// returned as an offset.
SAOffset seekHook(SAFile file, SAOffset offset, int whence) {
    return SAOffset(readFileOf(file)->seek(long(offset), whence));
}

SAOffset tellHook(SAFile file) {
    return SAOffset(readFileOf(file)->tell());
}

int flushHook(SAFile) {
    return 0;
}

int closeHook(SAFile file) {
    delete readFileOf(file);
    return 0;
}

} // namespace

std::unique_ptr<ShpReadFile> ShpReadFile::open(const char* path, size_t bufferBytes) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    size_t capacity = std::max<size_t>(bufferBytes, 1);
    // A 300-byte file gets a 300-byte buffer, and an empty one gets a single byte. If fstat fails,
    // the requested capacity stands.
    if (fstat(descriptor, &status) == 0 && status.st_size >= 0)
        capacity = std::max<size_t>(std::min<uint64_t>(capacity, uint64_t(status.st_size)), 1);
    return std::unique_ptr<ShpReadFile>(new ShpReadFile(descriptor, capacity));
}

ShpReadFile::ShpReadFile(int descriptor, size_t capacity)
    : descriptor_(descriptor), capacity_(capacity), buffer_(new unsigned char[capacity]) {}

ShpReadFile::~ShpReadFile() {
    ::close(descriptor_);
}

size_t ShpReadFile::read(void* out, size_t size, size_t count) {
    // Testing size for 0 first keeps the division defined, and the division rules out overflow
    // before the product is formed.
    if (size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    const size_t wanted = size * count;
    auto* target = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < wanted) {
        // A seek leaves the buffer alone, so the position may lie on either side of it. The first
        // test keeps the unsigned subtraction from wrapping when the position is before the
        // buffer.
        if (position_ >= bufferStart_ && position_ - bufferStart_ < bufferLength_) {
            const size_t offset = size_t(position_ - bufferStart_);
            const size_t n = std::min(wanted - done, bufferLength_ - offset);
            std::memcpy(target + done, buffer_.get() + offset, n);
            done += n;
            position_ += n;
            continue;
        }
        // With a capacity of 65536, 100 bytes buffered ahead and 70000 wanted, the first pass
        // copies 100 and the remaining 69900 are read directly. The buffer keeps its old bytes and
        // can still serve a later seek back.
        if (wanted - done >= capacity_) {
            // What fills the buffer or more goes straight to the caller.
            const long got = readAt(target + done, wanted - done, position_);
            if (got <= 0)
                break;
            done += size_t(got);
            position_ += uint64_t(got);
            continue;
        }
        if (!fill())
            break;
    }
    // If 10 bytes arrive for items of 4, the answer is 2, though the position has moved on by 10.
    return done / size;
}

int ShpReadFile::seek(long offset, int whence) {
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = int64_t(position_);
        break;
    case SEEK_END: {
        struct stat status {};
        if (fstat(descriptor_, &status) != 0)
            return -1;
        base = int64_t(status.st_size);
        break;
    }
    default:
        errno = EINVAL;
        return -1;
    }
    // The base is never negative, so only a positive offset can overflow the sum, and that is
    // tested before adding. The LONG_MAX bound keeps the position within what tell can return.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > LONG_MAX) {
        errno = EINVAL;
        return -1;
    }
    position_ = uint64_t(base + offset);
    return 0;
}

bool ShpReadFile::fill() {
    // The length is cleared before the read, so a failure leaves an empty buffer instead of old
    // bytes filed under the new start.
    bufferStart_ = position_;
    bufferLength_ = 0;
    const long got = readAt(buffer_.get(), capacity_, position_);
    if (got <= 0)
        return false;
    bufferLength_ = size_t(got);
    return true;
}

long ShpReadFile::readAt(void* out, size_t n, uint64_t offset) const {
    if (offset > uint64_t(LONG_MAX))
        return 0;
    for (;;) {
        // pread takes its offset as an argument, so position_ alone says where the file stands and
        // seek needs no system call to move.
        const ssize_t got = ::pread(descriptor_, out, n, off_t(offset));
        if (got >= 0 || errno != EINTR)
            return long(got);
    }
}

void setUpReadHooks(SAHooks& hooks) {
    // The defaults must come first: set afterwards, they would overwrite the file functions below.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openHook;
    hooks.FRead = readHook;
    hooks.FWrite = writeHook;
    hooks.FSeek = seekHook;
    hooks.FTell = tellHook;
    hooks.FFlush = flushHook;
    hooks.FClose = closeHook;
}

SHPHandle openShapesForReading(const char* path) {
    SAHooks hooks;
    setUpReadHooks(hooks);
    SHPHandle shapes = SHPOpenLL(path, "rb", &hooks);
    if (shapes)
        SHPSetFastModeReadObject(shapes, 1);
    return shapes;
}

} // namespace vantorel::shpkit
