#pragma once
// Reads a zip archive through a read-only memory mapping of the whole file
// and hands out any entry, by index, decompressed and checked: whole in
// memory (entry) or streamed in chunks to a receiver (copyEntry); what the
// directory says of an entry (entryName, entryRecord) is read without its
// data. The reader keeps a current position: one thread at a time uses it
// (SharedZipReader locks it for several).
//
// Bounds: on opening, the reader walks the archive's directory once and
// holds it to a ZipBoundsOpts (see ZipBounds.h). Too many entries, or
// entries that together would be too large or whose names together make
// too many folders, refuse the archive as a whole: it then has no entries
// and refusal() says why. An entry larger than
// kMaxEntrySize, expanding more than the ratio allows, or whose name is too
// long or nests too many levels is refused on its own (and does not count
// towards the total); boundsRefusal() names the first such entry, so that
// a caller that takes an archive only whole can refuse it before reading
// (or writing) anything.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/zip/ZipBounds.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantorel::toolkit {

class ZipEntry;

// What the archive's directory says of one entry, read without its data.
struct ZipEntryRecord {
    String name;          // its bytes as stored
    std::string comment;  // its bytes as stored; empty when it has none
    uint64_t size = 0;    // uncompressed, as recorded (what reading it gives)
};

class ZipReader : NonCopyable {
public:
    // Entries whose uncompressed size exceeds this are refused, so that a
    // crafted archive cannot make the reader allocate without bound.
    static constexpr uint64_t kMaxEntrySize = 256u << 20;

    // Receives a streamed entry's bytes in order, in chunks; answers false
    // to stop (the copy then fails with ZipRefusalCause::kWriteFailed).
    using ChunkSink = std::function<bool(const unsigned char* bytes, size_t size)>;

    // An archive that cannot be mapped or whose directory cannot be read
    // gives a reader with no entries (refusal() stays empty: there is
    // nothing to refuse). minizip looks for the directory's end record only
    // in the last 65535 bytes, so an archive comment longer than 65513 bytes
    // hides it.
    explicit ZipReader(const String& path, const ZipBoundsOpts& bounds = ZipBoundsOpts());
    ~ZipReader();

    const String& path() const { return path_; }
    // The archive's global comment; empty when it has none.
    const String& comment() const { return comment_; }
    uint32_t entryCount() const { return entryCount_; }
    // Why the archive as a whole was refused; empty (false) when it was not.
    const ZipRefusal& refusal() const { return refusal_; }
    // The archive's refusal, else the first entry refused by a size or
    // ratio bound; empty when every entry is within the bounds.
    const ZipRefusal& boundsRefusal() const { return refusal_ ? refusal_ : firstEntryRefusal_; }

    // The entry at index, or null when the index is not below entryCount()
    // or the entry is damaged (wrong CRC, data shorter than recorded, a
    // broken compressed stream), encrypted, of an unsupported compression
    // method or outside the bounds. Refused entries are logged, and why is
    // written to *why when given.
    std::unique_ptr<ZipEntry> entry(uint32_t index, ZipRefusal* why = nullptr);

    // The stored name of the entry at index, read from the directory alone;
    // empty when the index is not below entryCount() or the record cannot
    // be read.
    String entryName(uint32_t index);

    // The directory record of the entry at index (name, comment, recorded
    // size), its data left unread; false, record untouched, when the index
    // is not below entryCount() or the record cannot be read.
    bool entryRecord(uint32_t index, ZipEntryRecord& record);

    // Decompresses the entry at index into sink, a chunk at a time, so that
    // it is never held whole; the bytes are counted against the entry's
    // recorded size as they come. An empty result when every byte went to
    // the sink and the CRC matched; otherwise why it failed (logged too).
    // The sink may have received part of the entry before a failure: a
    // caller that writes a file removes it.
    ZipRefusal copyEntry(uint32_t index, const ChunkSink& sink);

    // The first limit bytes of the entry at index, decompressed into head
    // (all of it when it is no longer; then its CRC is checked too), for a
    // caller that needs only the start of a large entry. An empty result,
    // or why not (as for entry; head is then empty).
    ZipRefusal entryHead(uint32_t index, size_t limit, std::string& head);

private:
    struct OpenEntry;

    void checkBounds();
    bool moveTo(uint32_t index);
    ZipRefusal entryBounds(uint32_t index, uint64_t compressed, uint64_t size) const;
    ZipRefusal nameBounds(uint32_t index, const std::string& name, uint64_t length) const;
    ZipRefusal openCurrent(uint32_t index, OpenEntry& open);
    ZipRefusal openChecked(uint32_t index, OpenEntry& open);
    ZipRefusal pumpCurrent(uint32_t index, const OpenEntry& open, const ChunkSink& sink, uint64_t size);
    ZipRefusal refused(uint32_t index, const String& name, ZipRefusalCause cause, const String& reason) const;

    String path_;
    String comment_;
    uint32_t entryCount_ = 0;
    void* handle_ = nullptr;
    int64_t current_ = -1;
    ZipBoundsOpts bounds_;
    ZipRefusal refusal_;
    ZipRefusal firstEntryRefusal_;
};

} // namespace vantorel::toolkit
