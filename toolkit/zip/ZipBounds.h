#pragma once
// What a zip archive from outside may hold before ZipReader refuses it, and
// the record of a refusal: which archive, which entry, and why.
//
// A few kilobytes of deflated zeros expand to gigabytes, and an archive can
// list tens of thousands of entries, so a reader bounds the number of
// entries, the uncompressed size of all entries together and, for entries
// that are not small, how many times an entry expands. The sizes checked
// are those of the archive's directory: the decompressor never hands out
// more than an entry's recorded size (more data fails the CRC check), so
// the directory bounds what reading can produce, before anything is read.
// Names are bounded too: extracting an entry makes and checks every folder
// level of its name, so a name thousands of levels deep would cost the file
// system far more than its bytes; its depth and length are judged from the
// directory, before any file is touched. So is the number of folders all
// names together lead through: names within every bound of their own can
// still each climb a chain of folders of their own, and ten thousand of
// them would make hundreds of thousands of folders.

#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>

namespace vantorel::toolkit {

struct ZipBoundsOpts {
    // Entries of one archive. Packages hold a store, a map, icons and
    // attachments: hundreds of entries, a few thousand at most; each entry
    // costs a directory walk step and, when unpacked, a file.
    static constexpr uint32_t kMaxEntries = 10000;
    // All entries together, uncompressed. A package's largest part is its
    // map PDF (tens of megabytes, never above the 256 MiB one entry may
    // have); twice the largest entry leaves room for the rest while
    // keeping a package that is read whole into memory well below what a
    // desktop can spare.
    static constexpr uint64_t kMaxTotalSize = uint64_t(512) << 20;
    // Times an entry may expand. Text and XML deflate 5 to 20 times, PDF
    // and images barely at all; a hundredfold expansion is only seen in
    // data made to expand (runs of one byte).
    static constexpr uint64_t kMaxRatio = 100;
    // Entries up to this uncompressed size are not held to kMaxRatio:
    // small files of repeated bytes (blank icons, empty forms) legitimately
    // deflate far better, and the total bounds what they can add up to.
    static constexpr uint64_t kRatioFreeSize = uint64_t(1) << 20;

    // Levels of an entry's name: its components between "/" or "\",
    // leaving out empty ones and "." ("a/b/c.txt" has three). Packages and
    // zipped shapefile sets nest a few folders; each level is a folder to
    // make and check when the entry is extracted.
    static constexpr uint32_t kMaxNameDepth = 32;
    // Bytes of an entry's name. Far above any real name, far below what
    // the format allows (65535) and below the file system's path limit.
    static constexpr uint32_t kMaxNameLength = 1024;
    // Distinct folders the names of one archive lead through, counted as
    // zipNameDepth counts levels: every level of a name but its last, and
    // every level of a folder entry's name ("a/b/c.png", "a/d.png" and
    // "e/" make "a", "a/b" and "e"). The packages the markup store writes
    // hold their files side by side, in no folder at all; one zipped by
    // hand, or a zipped shapefile set, holds a few, tens at most. Each
    // folder is a directory block to make, check and later remove, so a
    // thousand costs a few megabytes and moments, while 10 000 entries of
    // 31 folder levels each would make 310 000.
    static constexpr uint32_t kMaxFolders = 1000;

    uint32_t maxEntries = kMaxEntries;
    uint64_t maxTotalSize = kMaxTotalSize;
    uint64_t maxRatio = kMaxRatio;
    uint64_t ratioFreeSize = kRatioFreeSize;
    uint32_t maxNameDepth = kMaxNameDepth;
    uint32_t maxNameLength = kMaxNameLength;
    uint32_t maxFolders = kMaxFolders;
};

// The levels of an entry's name as ZipBoundsOpts counts them; counting
// stops once it passes limit, so a long name costs no more than that.
uint32_t zipNameDepth(const char* name, size_t length, uint32_t limit);

enum class ZipRefusalCause {
    kNone,
    kTooManyEntries,  // the archive lists more than maxEntries
    kTotalTooLarge,   // the entries together exceed maxTotalSize
    kEntryTooLarge,   // one entry exceeds ZipReader::kMaxEntrySize
    kRatioTooHigh,    // one entry expands more than maxRatio times
    kNameTooLong,     // one entry's name is longer than maxNameLength
    kNameTooDeep,     // one entry's name has more levels than maxNameDepth
    kTooManyFolders,  // the names together lead through more than maxFolders
    kDamaged,         // unreadable directory or header, broken data, wrong CRC
    kUnsupported,     // encrypted, or an unknown compression method
    kNoMemory,        // no memory for an entry read whole
    kWriteFailed,     // the receiver of a streamed entry took no more bytes
    kUnsafeName,      // extracting it would write outside the target folder
};

// A plain record; a default one means "not refused".
struct ZipRefusal {
    ZipRefusalCause cause = ZipRefusalCause::kNone;
    String archive;        // the archive's path
    bool hasEntry = false;  // false: the archive as a whole is refused
    uint32_t index = 0;     // the entry's index, when hasEntry
    String entry;           // its name as stored (may be empty when unreadable)
    String reason;          // what is wrong, with the offending values

    // A refusal of the archive as a whole, or of one of its entries.
    static ZipRefusal ofArchive(const String& archive, ZipRefusalCause cause, const String& reason);
    static ZipRefusal ofEntry(const String& archive, uint32_t index, const String& entry, ZipRefusalCause cause,
                              const String& reason);

    explicit operator bool() const { return cause != ZipRefusalCause::kNone; }
    // Whether a size, ratio, count or name bound refused it (not damage).
    bool isBound() const;
    // "entry 3 "name" of "archive" refused: reason", or "archive "archive"
    // refused: reason" for the archive as a whole. A name longer than
    // kShownNameLength bytes shows its start and end around "...".
    String text() const;

    static constexpr size_t kShownNameLength = 160;
};

} // namespace vantorel::toolkit
