#pragma once
// Read streams: sequential readers over a file, over memory and over a
// stream object's decoded data (streamOpenCosStream in host/Cos.h).
//
// Ownership: whoever opens a stream closes it with streamClose. A host call
// that takes a stream as its source reads what it takes before it returns
// and leaves the stream open, standing after the bytes it read; the caller
// still closes it, whether the call returned or raised.

#include "host/FileSys.h"
#include "host/Handle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

using ReadStream = Handle<struct ReadStreamTag>;

// Reads the file from its start; the file stays open and must outlive the
// stream. A buffer size of 0 takes the host's default (64 KiB).
ReadStream streamOpenFile(File file, std::size_t bufferSize = 0);
// Over a copy of the bytes.
ReadStream streamOpenMemory(const void* data, std::size_t size);
ReadStream streamOpenMemory(const std::string& bytes);

// Reads up to count items of itemSize bytes; returns the number of whole
// items read (fewer only at the end of the data). A partial last item is
// read too but not counted. Errors of the source raise host errors.
std::size_t streamRead(void* buffer, std::size_t itemSize, std::size_t count, ReadStream stream);
// Everything from the current position to the end.
std::string streamReadAll(ReadStream stream);
void streamClose(ReadStream stream);  // null is ignored

// What a stream reads from; host services make their own kinds.
class IStreamSource {
public:
    virtual ~IStreamSource() = default;
    // Up to size bytes; 0 only at the end.
    virtual std::size_t readSome(void* buffer, std::size_t size) = 0;
};
ReadStream streamOpenSource(IStreamSource* source);  // the stream owns the source

} // namespace host
