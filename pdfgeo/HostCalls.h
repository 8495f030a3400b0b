#pragma once
// Host-call wrappers: each runs one host call and turns a raised host error
// into its failure value (null, false or an empty text); none raises.
// Files are opened through the managed file system unless a test hands in
// another file system.

#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/Stream.h"
#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::pdflkit {

// A host error as the plug-in reports it.
class PdflError {
public:
    class ErrorDesc {
    public:
        virtual ~ErrorDesc() = default;
        toolkit::String description;
        std::int32_t code = 0;
    };
};

// Opens the file for reading; the host is asked only when the file exists.
// file is null on every failure.
bool openFile(const toolkit::String& path, host::File& file, host::IFileSys* fileSys = nullptr);
// Opens the file for writing, creating it; null on failure.
host::File openFileForWriting(const toolkit::String& path, host::IFileSys* fileSys = nullptr);
// Closes the file when the slot holds one and clears the slot; false when
// the host raised an error while closing.
bool closeFile(host::File& file);

// Read streams; null on failure. The caller closes them with closeStream.
host::ReadStream fileReadStream(host::File file);
host::ReadStream cosStreamReadStream(host::CosObj stream);  // decoded data
host::ReadStream stringReadStream(const toolkit::String& text);  // UTF-8, no terminator
// Closes the stream when the slot holds one and clears the slot.
void closeStream(host::ReadStream& stream);

// The stream's bytes to its end, read in chunks of 256 bytes; a host error
// ends the reading and keeps what was read. Empty for a null stream.
toolkit::String readStreamToString(host::ReadStream& stream);

} // namespace vantorel::pdflkit
