/*
 * Gives named resources one interface to their bytes, whether these sit in memory, in a mapped
 * file or in a zip entry. The base class holds the bytes itself, while the two derived classes
 * fetch theirs through map() and entry() when an accessor first needs them. Streams are views
 * built over those bytes without copying and kept for reuse, so they must go before the bytes do.
 * Renaming runs through setName, which may also change the content type, and both changes are
 * announced to observers.
 */
#include "twx/TwxResource.h"

#include "toolkit/files/MemFile.h"
#include "toolkit/files/ViewStreamBuffer.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/zip/SharedZipReader.h"
#include "toolkit/zip/ZipEntry.h"
#include "twx/TwxFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <string>
#include <sys/stat.h>

namespace vantorel::twx {

using toolkit::ChangedEventArgs;
using toolkit::String;

namespace {

const char* const kZipResourceLogger = "vantorel::twx::ZipTwxResource";

// The kind a name's extension gives (extensions compare with exact case);
// null when the name leaves the content type as it is.
const char* kindOfName(const String& name) {
    const std::string text = name.toStdString();
    // The last dot counts: "trip.2.jpg" gives "jpg". A name without a dot gives an empty
    // extension, which matches no kind below.
    const size_t dot = text.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // Stamp images are pictures, not photos.
    if (extension == "jpg" && !name.startsWith("Stamps"))
        return resource_kinds::kPhoto;
    if (extension == "3g2" || extension == "avi" || extension == "asf")
        return resource_kinds::kVideo;
    if (extension == "wav")
        return resource_kinds::kAudio;
    return nullptr;
}

// A stream over bytes the caller keeps, made once and rewound on each call.
std::istream& rewoundStream(std::unique_ptr<std::istream>& stream, std::unique_ptr<std::streambuf>& buffer,
                            const unsigned char* data, uint32_t size) {
    // Only the first call uses data and size; later calls rewind the existing view, so the bytes
    // must not move or be replaced once a stream was made.
    if (!stream) {
        buffer = std::make_unique<toolkit::ViewStreamBuffer>(data, size);
        stream = std::make_unique<std::istream>(buffer.get());
    }
    // Reading to the end leaves the fail bit set, and seekg does nothing while it is set, so the
    // state is cleared first.
    stream->clear();
    stream->seekg(0);
    return *stream;
}

} // namespace

bool isNoteContentType(const String& contentType) {
    return contentType == resource_kinds::kNote || contentType == resource_kinds::kTextNote;
}

namespace {

// The file's modification time; 0 when it cannot be read.
std::time_t fileModificationTime(const String& path) {
    struct stat st;
    return !path.isEmpty() && stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

} // namespace

TwxResource::TwxResource() = default;

TwxResource::TwxResource(const String& text, const String& name)
    : size_(text.byteLength()), contentType_(resource_kinds::kTextNote), name_(name) {
    // Even a zero-length new[] gives a non-null pointer, so a note without bytes still counts as
    // loaded.
    data_.reset(new unsigned char[size_]);
    std::memcpy(data_.get(), text.c_str(), size_);
}

// Name and type go straight into the members, bypassing setName, so a name such as "a.wav" does
// not override the type given here.
TwxResource::TwxResource(const String& name, const String& contentType, const TwxUuid& id)
    : contentType_(contentType), id_(id), name_(name) {}

TwxResource::TwxResource(const String& name, const String& contentType, unsigned char* data, uint32_t size)
    : data_(data), size_(data ? size : 0), contentType_(contentType), name_(name) {}

TwxResource::TwxResource(const String& name, const String& filePath, const String& contentType)
    : contentType_(contentType), name_(name) {
    if (readWholeFile(filePath, size_, data_))
        modified_ = fileModificationTime(filePath);
}

TwxResource::TwxResource(const TwxResource& other)
    : Subject(), size_(other.size()), contentType_(other.contentType_), id_(other.id_), name_(other.name_),
      modified_(other.modificationTime()) {
    const unsigned char* bytes = other.data();
    if (bytes) {
        data_.reset(new unsigned char[size_ ? size_ : 1]);
        std::memcpy(data_.get(), bytes, size_);
    } else {
        // An unread zip entry reports its recorded size, and data() may then find it damaged;
        // without bytes the copy must not keep that size.
        size_ = 0;
    }
}

TwxResource::~TwxResource() {
    // Members are destroyed in reverse order of declaration, which would free the buffer while the
    // stream still points at it; resetting here puts the stream first.
    stream_.reset();
    streamBuffer_.reset();
}

TwxResource* TwxResource::clone() const {
    // ZipTwxResource does not override this, so its clone is a plain in-memory resource: the copy
    // constructor calls the virtual data(), which decompresses the entry if needed.
    return new TwxResource(*this);
}

std::istream& TwxResource::stream() {
    return rewoundStream(stream_, streamBuffer_, data_.get(), size_);
}

void TwxResource::setName(const String& name) {
    String oldName = name_;
    name_ = name;
    // Renaming "a.txt" to "a.wav" therefore sends kContentTypeChanged before kNameChanged, and
    // getName() already gives "a.wav" during the first.
    if (const char* kind = kindOfName(name))
        setContentType(kind);
    String newName = name_;
    ChangedEventArgs<String> args(kNameChanged, &newName, &oldName);
    notifyAll(&args);
}

void TwxResource::setContentType(const String& contentType) {
    // Copied before the assignment, because the event carries addresses and contentType_ no longer
    // holds the old text by then.
    String oldType = contentType_;
    contentType_ = contentType;
    String newType = contentType_;
    ChangedEventArgs<String> args(kContentTypeChanged, &newType, &oldType);
    notifyAll(&args);
}

bool TwxResource::saveTo(const String& path) const {
    return writeFileIfChanged(path, data(), size());
}

// ---------------------------------------------------------------------------

MemFileTwxResource::MemFileTwxResource(const String& path) : path_(path) {
    // The whole path becomes the name, so the "Stamps" test looks at the start of the path, not of
    // the file name.
    setName(path);
}

MemFileTwxResource::MemFileTwxResource(std::unique_ptr<toolkit::MemFile> file) : file_(std::move(file)) {
    if (file_)
        path_ = file_->path();
    setName(path_);
}

MemFileTwxResource::~MemFileTwxResource() {
    // The stream reads the mapping: it goes first.
    stream_.reset();
    streamBuffer_.reset();
}

TwxResource* MemFileTwxResource::clone() const {
    // The clone shares no mapping: it maps the path itself on first use. The assignments below
    // replace the name and type derived from the path, without notifying.
    auto* copy = new MemFileTwxResource(path_);
    copy->name_ = name_;
    copy->contentType_ = contentType_;
    copy->id_ = id_;
    return copy;
}

bool MemFileTwxResource::map() const {
    // The MemFile is made once; if it has no data, later calls ask the same object again instead
    // of making another.
    if (!file_ && !path_.isEmpty())
        file_ = std::make_unique<toolkit::MemFile>(path_);
    return file_ && file_->data();
}

std::istream& MemFileTwxResource::stream() {
    if (map())
        return file_->stream();
    // Not mappable: an empty stream.
    return rewoundStream(stream_, streamBuffer_, nullptr, 0);
}

uint32_t MemFileTwxResource::size() const {
    return map() ? uint32_t(file_->size()) : 0;
}

const unsigned char* MemFileTwxResource::data() const {
    return map() ? file_->data() : nullptr;
}

bool MemFileTwxResource::isLoaded() const {
    if (file_ && file_->data())
        return true;
    // Asks the file system instead of calling map(), so the check leaves the file unmapped; a
    // directory does not count.
    struct stat st;
    return !path_.isEmpty() && stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::time_t MemFileTwxResource::modificationTime() const {
    return fileModificationTime(path_);
}

// ---------------------------------------------------------------------------

ZipTwxResource::ZipTwxResource(std::unique_ptr<toolkit::ZipEntry> entry) : entry_(std::move(entry)) {
    if (!entry_)
        return;
    // The name comes first so that a type in the comment wins: "a.jpg" with "id@image/png" ends as
    // "image/png", not as a photo.
    setName(entry_->name());
    takeComment(entry_->comment());
}

// The recorded size is capped before narrowing: 4294967296 would otherwise wrap to 0, and is kept
// as 4294967295.
ZipTwxResource::ZipTwxResource(std::shared_ptr<toolkit::SharedZipReader> reader, uint32_t index,
                               const toolkit::ZipEntryRecord& record)
    : reader_(std::move(reader)), index_(index),
      recordedSize_(uint32_t(std::min<uint64_t>(record.size, UINT32_MAX))) {
    setName(record.name);
    takeComment(record.comment);
}

ZipTwxResource::~ZipTwxResource() {
    stream_.reset();
    streamBuffer_.reset();
}

// "id@content/type" in the entry's comment; no comment keeps the new id.
void ZipTwxResource::takeComment(const std::string& comment) {
    if (comment.empty())
        return;
    const size_t at = comment.find('@');
    // With no "@", at is npos and the whole comment is the id, leaving the type alone. Otherwise
    // the first "@" splits, and later ones stay in the type.
    id_ = TwxUuid::fromText(String(comment.substr(0, at)));
    if (at != std::string::npos)
        setContentType(String(comment.substr(at + 1)));
}

const toolkit::ZipEntry* ZipTwxResource::entry() const {
    if (reader_ && !tried_) {
        // Set before the read, so a failed attempt is not repeated or logged again; it also
        // switches size() from the recorded size to the real one.
        tried_ = true;
        toolkit::ZipRefusal why;
        entry_ = reader_->entry(index_, &why);
        // The reader has logged why; the resource is missing from now on.
        if (!entry_)
            toolkit::Logger::get(kZipResourceLogger)
                ->warning(String::format("Could not read resource %s: %s", name_.c_str(), why.text().c_str()),
                          __func__, __LINE__);
    }
    return entry_.get();
}

std::istream& ZipTwxResource::stream() {
    // Read first: the size is then that of the bytes (0 for a damaged entry).
    const unsigned char* bytes = data();
    return rewoundStream(stream_, streamBuffer_, bytes, size());
}

uint32_t ZipTwxResource::size() const {
    if (!wasRead())
        return recordedSize_;
    // Looks at entry_ directly, as wasRead() has just shown that no read is pending; null here
    // means a damaged entry or none given.
    return entry_ ? entry_->size() : 0;
}

const unsigned char* ZipTwxResource::data() const {
    const toolkit::ZipEntry* read = entry();
    return read ? read->data() : nullptr;
}

bool ZipTwxResource::isLoaded() const {
    // Only reading can show whether the entry is intact, so this may decompress it, whereas
    // wasRead() and size() do not.
    return entry() != nullptr;
}

} // namespace vantorel::twx
