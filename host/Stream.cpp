#include "host/Stream.h"

#include "host/Error.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace host {

namespace {

class MemorySource final : public IStreamSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t readSome(void* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Buffered reads through the file's own file system.
class FileSource final : public IStreamSource {
public:
    FileSource(File file, std::size_t bufferSize)
        : file_(file), buffer_(bufferSize ? bufferSize : 64 * 1024) {
        fileFileSys(file_).setPosition(file_, 0);
    }

    std::size_t readSome(void* out, std::size_t size) override {
        if (at_ == filled_) {
            filled_ = fileFileSys(file_).read(file_, buffer_.data(), buffer_.size());
            at_ = 0;
        }
        const std::size_t n = std::min(size, filled_ - at_);
        std::memcpy(out, buffer_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    File file_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, filled_ = 0;
};

IStreamSource& source(ReadStream stream) {
    if (!stream)
        raiseError(errors::BadParameter, "(null stream)");
    return *static_cast<IStreamSource*>(stream.impl);
}

} // namespace

ReadStream streamOpenSource(IStreamSource* source) {
    if (!source)
        raiseError(errors::BadParameter);
    return ReadStream{source};
}

ReadStream streamOpenFile(File file, std::size_t bufferSize) {
    return streamOpenSource(new FileSource(file, bufferSize));
}

ReadStream streamOpenMemory(const void* data, std::size_t size) {
    if (!data && size)
        raiseError(errors::BadParameter);
    return streamOpenSource(new MemorySource(std::string(static_cast<const char*>(data), size)));
}

ReadStream streamOpenMemory(const std::string& bytes) { return streamOpenSource(new MemorySource(bytes)); }

std::size_t streamRead(void* buffer, std::size_t itemSize, std::size_t count, ReadStream stream) {
    IStreamSource& s = source(stream);
    if (itemSize == 0 || count == 0)
        return 0;
    if (count > static_cast<std::size_t>(-1) / itemSize)
        raiseError(errors::BadParameter);
    const std::size_t want = itemSize * count;
    std::size_t done = 0;
    while (done < want) {
        const std::size_t n = s.readSome(static_cast<char*>(buffer) + done, want - done);
        if (n == 0)
            break;
        done += n;
    }
    return done / itemSize;
}

std::string streamReadAll(ReadStream stream) {
    IStreamSource& s = source(stream);
    std::string all;
    char chunk[16384];
    for (std::size_t n; (n = s.readSome(chunk, sizeof chunk)) > 0;)
        all.append(chunk, n);
    return all;
}

void streamClose(ReadStream stream) { delete static_cast<IStreamSource*>(stream.impl); }

} // namespace host
