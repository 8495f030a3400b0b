/*
 * Builds the message of a host error from its code and throws it. The constructors of Error look
 * the code up through errorText, which reads one constant table and falls back to a generic text,
 * so a code without an entry still gives a usable message. The buffer form of errorText copies
 * that same text for callers that bring their own storage.
 */
#include "host/Error.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace host {

namespace {

// The table is built on the first call, so an error raised while other static objects are still
// being set up finds it ready. A new code needs an entry here, or its message is the generic one.
const std::unordered_map<std::int32_t, const char*>& texts() {
    static const std::unordered_map<std::int32_t, const char*> table = {
        {errors::BadParameter, "A parameter is not valid."},
        {errors::NotSupported, "The operation is not supported."},
        {errors::BadObject, "The object is not valid for this operation."},
        {errors::WrongObjectKind, "The object is of the wrong kind."},
        {errors::Internal, "An internal error occurred."},
        {errors::OutOfMemory, "Out of memory."},
        {errors::FileNotFound, "The file does not exist."},
        {errors::FileOpen, "The file cannot be opened."},
        {errors::FileRead, "The file cannot be read."},
        {errors::FileWrite, "The file cannot be written."},
        {errors::FileClosed, "The file is closed."},
        {errors::BadPath, "The path is not valid."},
        {errors::UnknownPathType, "The path type is not known to the file system."},
        {errors::FileRemove, "The file cannot be removed."},
        {errors::FileSystemUnknown, "The file system is not known."},
        {errors::FileExists, "The file exists already."},
        {errors::DiskFull, "The disk is full."},
        {errors::ObjectKind, "The object is not of the expected kind."},
        {errors::ObjectRange, "The index is out of range."},
        {errors::ObjectDocument, "The object belongs to another document."},
        {errors::StreamData, "The stream data cannot be read."},
        {errors::ObjectDirect, "The object must be indirect."},
        {errors::DocumentOpen, "The document cannot be opened."},
        {errors::DocumentDamaged, "The document is damaged."},
        {errors::DocumentNoRoot, "The document has no catalog."},
        {errors::DocumentPages, "The page tree of the document is damaged."},
        {errors::PageRange, "The page number is out of range."},
        {errors::DocumentSave, "The document cannot be saved."},
        {errors::DocumentClosed, "The document is closed."},
        {errors::NoEmbeddedFile, "The Filespec dictionary has no embedded file."},
        {errors::BadDestination, "The destination is not valid."},
        {errors::NoOptionalContent, "The document has no optional content."},
        {errors::ViewClosed, "The document view is closed."},
        {errors::BadEncoding, "The text is not validly encoded."},
        {errors::DrawFailed, "The page cannot be drawn."},
        {errors::DrawRetry, "The page drawing was interrupted."},
    };
    return table;
}

} // namespace

Error::Error(std::int32_t code) : code_(code), message_(errorText(code)) {}

// The whole message is put together here so that what() can hand out a pointer without allocating.
// BadPath with the detail "(empty)" reads "The path is not valid. (empty)"; an empty detail adds
// no trailing space.
Error::Error(std::int32_t code, std::string detail) : code_(code), message_(errorText(code)) {
    if (!detail.empty())
        message_ += " " + detail;
}

void raiseError(std::int32_t code) { throw Error(code); }

void raiseError(std::int32_t code, const std::string& detail) { throw Error(code, detail); }

std::string errorText(std::int32_t code) {
    auto found = texts().find(code);
    if (found != texts().end())
        return found->second;
    // The longest result has 27 characters and the terminator, as in "Unknown error
    // (0x2003007F).", so 64 bytes cannot be exceeded.
    char generic[64];
    std::snprintf(generic, sizeof generic, "Unknown error (0x%08X).", static_cast<unsigned>(code));
    return generic;
}

char* errorText(std::int32_t code, char* buffer, std::size_t size) {
    // With no room even for the terminator nothing is written.
    if (!buffer || size == 0)
        return buffer;
    const std::string text = errorText(code);
    // One byte is set aside for the terminator: a size of 8 leaves room for 7 bytes of text.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // text[n] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character, so it moves back: for the bytes 61 C3 A9 and size 3, n goes from 2 to 1 and only
    // the "a" is kept.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;  // do not split a UTF-8 sequence
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace host
