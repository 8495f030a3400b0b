#pragma once
// A host path made from the system's text through the managed file system,
// or taken from an open document's file. The path is released through its
// file system when the record is reset or destroyed. Never raises: a host
// error leaves the path null and its text in errorText().

#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::pdflkit {

// The host's text of an error code, as fetched into a 256-byte buffer (at
// most 255 bytes).
toolkit::String hostErrorText(std::int32_t code);

class HostPath : toolkit::NonCopyable {
public:
    HostPath() = default;
    // A text path ("ASTextPath") of the managed file system.
    explicit HostPath(const toolkit::String& text);
    // The file system and a new path of the document's file; both null when
    // the document has no file.
    explicit HostPath(host::PDDoc doc);
    ~HostPath();

    // Releases the old path and makes the new one as the constructor does.
    void reset(const toolkit::String& text);

    host::IFileSys* fileSys() const { return fileSys_; }
    host::Path path() const { return path_; }
    // Empty when nothing failed.
    const toolkit::String& errorText() const { return errorText_; }

private:
    void release();

    host::IFileSys* fileSys_ = nullptr;
    host::Path path_;
    toolkit::String errorText_;
};

} // namespace vantorel::pdflkit
