#pragma once
// Files that markups carry (photos, audio and video clips, stamp and icon
// images, text notes, form definitions): a resource has a name (its key in
// the store's archive), a content type or kind word, an id and its bytes.
// The bytes live in memory (TwxResource), in a memory-mapped file
// (MemFileTwxResource, mapped on first use) or in a zip entry
// (ZipTwxResource, read on first use).
//
// A resource is a Subject: renaming it notifies its observers with a
// ChangedEventArgs<String> of code kNameChanged, so that the archive holding
// it re-keys it; setContentType notifies with kContentTypeChanged. In both,
// value points at the new text and changed at the old one (a String); both
// live only during the notification, so observers copy what they keep.
//
// Ownership: the archive a resource was added to owns it; before that its
// creator does.

#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "twx/TwxUuid.h"

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <memory>
#include <string>

namespace vantorel::toolkit {
class MemFile;
class SharedZipReader;
class ZipEntry;
struct ZipEntryRecord;
} // namespace vantorel::toolkit

namespace vantorel::twx {

// Kind words kept in a resource's content type besides MIME types.
namespace resource_kinds {
inline const char* const kNote = "RovUder";
inline const char* const kTextNote = "text/text";
inline const char* const kPhoto = "Quillon";
inline const char* const kVideo = "Morvane";
inline const char* const kAudio = "Tessaly";
inline const char* const kIcon = "Sundrel";
inline const char* const kForm = "Ordavel";
} // namespace resource_kinds

// True for the two text-note content types.
bool isNoteContentType(const toolkit::String& contentType);

class TwxResource : public toolkit::Subject {
public:
    enum ChangeCode { kNameChanged = 0, kContentTypeChanged = 1 };

    // No bytes, no name, a new id.
    TwxResource();
    // A text note: content type "text/text", the text's bytes with their
    // terminating NUL.
    TwxResource(const toolkit::String& text, const toolkit::String& name);
    // No bytes, the given id.
    TwxResource(const toolkit::String& name, const toolkit::String& contentType, const TwxUuid& id);
    // Takes the bytes (allocated with new[]).
    TwxResource(const toolkit::String& name, const toolkit::String& contentType, unsigned char* data,
                uint32_t size);
    // The whole file read into memory, with its modification time; empty
    // when it cannot be read.
    TwxResource(const toolkit::String& name, const toolkit::String& filePath, const toolkit::String& contentType);
    TwxResource(const TwxResource& other);
    ~TwxResource() override;

    virtual TwxResource* clone() const;
    // An input stream over the bytes, rewound to the start on each call.
    virtual std::istream& stream();
    virtual const toolkit::String& getName() const { return name_; }
    // Stores the name, sets the photo, video or audio kind from its
    // extension, and notifies kNameChanged.
    virtual void setName(const toolkit::String& name);
    virtual uint32_t size() const { return size_; }
    virtual const unsigned char* data() const { return data_.get(); }
    virtual bool isLoaded() const { return data_ != nullptr; }
    // When the bytes last changed, as the file they came from tells; 0 for
    // bytes made in memory or a time not known.
    virtual std::time_t modificationTime() const { return modified_; }

    const toolkit::String& contentType() const { return contentType_; }
    void setContentType(const toolkit::String& contentType);
    const TwxUuid& id() const { return id_; }
    void setId(const TwxUuid& id) { id_ = id; }

    // Writes the bytes to path unless an identical file is there (or the
    // file is read-only); false when writing failed.
    bool saveTo(const toolkit::String& path) const;

protected:
    std::unique_ptr<unsigned char[]> data_;
    uint32_t size_ = 0;
    std::unique_ptr<std::istream> stream_;
    std::unique_ptr<std::streambuf> streamBuffer_;
    toolkit::String contentType_;
    TwxUuid id_;
    toolkit::String name_;
    std::time_t modified_ = 0;
};

// A resource over a file, mapped on first use of stream, size or data.
class MemFileTwxResource : public TwxResource {
public:
    // The name is taken from the path (setName).
    explicit MemFileTwxResource(const toolkit::String& path);
    // Takes the open memory file; its path becomes the path and the name.
    explicit MemFileTwxResource(std::unique_ptr<toolkit::MemFile> file);
    ~MemFileTwxResource() override;

    TwxResource* clone() const override;
    std::istream& stream() override;
    uint32_t size() const override;
    const unsigned char* data() const override;
    // Mapped, or a path of an existing file.
    bool isLoaded() const override;
    // The file's modification time; 0 when it cannot be read.
    std::time_t modificationTime() const override;
    const toolkit::String& path() const { return path_; }

private:
    bool map() const;

    mutable std::unique_ptr<toolkit::MemFile> file_;
    toolkit::String path_;
};

// A resource over a zip entry. The entry's comment carries the id text and,
// after "@", the content type (what packages write).
//
// A package's resources are read when used: one made over an entry of a
// shared reader knows the entry's name, comment and recorded size from the
// directory and decompresses the bytes on first use of stream, data or
// isLoaded, then holds them. The reader is shared (see SharedZipReader for
// its lock), so the resource reads as well detached from its archive or
// after the archive is deleted. An entry found damaged then is a missing
// resource: no bytes, size 0, not loaded, logged; it is not read again.
// The resource itself is not locked: one thread at a time uses it, as any
// resource.
class ZipTwxResource : public TwxResource {
public:
    // Over an entry already read.
    explicit ZipTwxResource(std::unique_ptr<toolkit::ZipEntry> entry);
    // Over the entry at index of reader, whose directory record is record;
    // nothing is decompressed yet.
    ZipTwxResource(std::shared_ptr<toolkit::SharedZipReader> reader, uint32_t index,
                   const toolkit::ZipEntryRecord& record);
    ~ZipTwxResource() override;

    std::istream& stream() override;
    // The recorded size until the entry is read, then the size of its
    // bytes (0 for a damaged entry); reading nothing.
    uint32_t size() const override;
    const unsigned char* data() const override;
    // The entry's bytes are there: reads the entry when it was not read yet.
    bool isLoaded() const override;
    // Whether reading the entry was done or tried; false until its bytes are
    // first asked for (always true over an entry already read).
    bool wasRead() const { return !reader_ || tried_; }

private:
    void takeComment(const std::string& comment);
    // The entry, read on first call; null when it is damaged.
    const toolkit::ZipEntry* entry() const;

    mutable std::unique_ptr<toolkit::ZipEntry> entry_;
    std::shared_ptr<toolkit::SharedZipReader> reader_;
    uint32_t index_ = 0;
    uint32_t recordedSize_ = 0;
    mutable bool tried_ = false;
};

} // namespace vantorel::twx
