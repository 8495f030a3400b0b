#pragma once
// A handle on a PDF document for reading: opened here from a path (and then
// owned and closed by this object), or an already open document on which
// this object holds one added reference. No host error escapes: a failure
// leaves document() null and its text in errorMessage().

#include "host/PDDoc.h"
#include "pdfgeo/HostPath.h"
#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <memory>

namespace vantorel::pdflkit {

class RoPdf : toolkit::NonCopyable {
public:
    // Opens the file through the managed file system, without password and
    // without repair; check document() for success. pathText() is the text
    // given, whether or not the open succeeded.
    explicit RoPdf(const toolkit::String& path);
    // Adds one reference to the open document; pathText() is its file's
    // display path with '/' separators, empty when it has no file.
    explicit RoPdf(host::PDDoc doc);
    // Closes an owned document, otherwise removes the added reference.
    virtual ~RoPdf();

    // Lets go of the current document as the destructor does and opens the
    // file at the new path; true when a document is held.
    virtual bool reopen(const toolkit::String& path);

    host::PDDoc document() const { return document_; }
    const toolkit::String& pathText() const { return pathText_; }
    // Null until a failure; then the text of the last one (at most 255 bytes).
    const char* errorMessage() const { return errorMessage_.get(); }

private:
    bool open();
    void letGo();
    void fillPathTextFromDocument();
    void setErrorMessage(const toolkit::String& text);

    host::IFileSys* openFileSys_ = nullptr;
    HostPath pathRecord_;
    host::PDDoc document_;
    bool owner_ = false;
    toolkit::String pathText_;
    std::unique_ptr<char[]> errorMessage_;
};

// The file path text of an open document; empty when it has no file.
toolkit::String documentPath(host::PDDoc doc);

} // namespace vantorel::pdflkit
