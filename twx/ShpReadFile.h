#pragma once
// Reading the files of a shapefile set (".shp", ".shx", ".dbf", ".cpg")
// through shapelib's file hooks with a buffer of our own. Shapelib seeks to
// every record before it reads it, and stdio drops its buffer at each seek,
// so that every record cost a seek and a read of the system. Here a seek
// into the bytes already buffered only moves the position, and records
// read in order come from one read of the system per buffer.
//
// The hooks answer as stdio's fread, fseek and ftell do (short reads at
// the end of a file, seeks past it, a position before the start refused),
// so shapelib's checks of truncated and damaged files decide as they did
// with its default hooks.
//
// Threads: a file is used by one thread at a time; the hooks keep no other
// state.

#include <shapefil.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantorel::shpkit {

// A file opened for reading, read through a buffer as stdio reads one.
class ShpReadFile {
public:
    // Bytes read from the system at a time.
    static constexpr size_t kBufferBytes = 64 * 1024;

    // The file at path, or null (errno set) when it does not open. The
    // buffer holds at most bufferBytes (at least 1), and no more than the
    // file's size at opening.
    static std::unique_ptr<ShpReadFile> open(const char* path, size_t bufferBytes = kBufferBytes);
    ~ShpReadFile();
    ShpReadFile(const ShpReadFile&) = delete;
    ShpReadFile& operator=(const ShpReadFile&) = delete;

    // As fread: the whole items read; the bytes of a last partial item are
    // copied too. 0 for a size or count of 0, or when the two overflow.
    size_t read(void* out, size_t size, size_t count);
    // As fseek: 0, or -1 (position kept) for a position before the start,
    // an unknown whence or a file whose size cannot be read.
    int seek(long offset, int whence);
    // As ftell.
    long tell() const { return long(position_); }

private:
    ShpReadFile(int descriptor, size_t capacity);
    // Buffers the bytes from the position on; false at the end of the file
    // or on a failed read.
    bool fill();
    // One read of the system at offset (repeated when interrupted); the
    // bytes read, 0 at the end, -1 on failure.
    long readAt(void* out, size_t n, uint64_t offset) const;

    int descriptor_;
    size_t capacity_;
    std::unique_ptr<unsigned char[]> buffer_;
    // File offset of buffer_[0] and the bytes buffered from there.
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    uint64_t position_ = 0;
};

// Shapelib's default hooks (errors, numbers) with file functions that read
// through ShpReadFile. For reading only: opening with a mode other than
// "r" or "rb" fails, and writes write nothing.
void setUpReadHooks(SAHooks& hooks);

// A set's shapes (the ".shp" and ".shx" at path) opened for reading through
// those hooks, or null. The handle reads in shapelib's fast mode: every
// SHPReadObject fills the one object the handle owns, and SHPDestroyObject
// only hands it back, so that a record costs no allocation (a point cost
// five). Hence each object read must be destroyed before the next read and
// before SHPClose, and is read for its Z through vertexZ: in that mode
// lines, polygons and multipoints without Z carry no Z array.
SHPHandle openShapesForReading(const char* path);

// The Z of a vertex of a shape; 0 for a shape without Z, as shapelib gives
// it outside fast mode.
inline double vertexZ(const SHPObject& shape, int vertex) {
    return shape.padfZ ? shape.padfZ[vertex] : 0.0;
}

} // namespace vantorel::shpkit
