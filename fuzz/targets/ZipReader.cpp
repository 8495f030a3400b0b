// Zip archives from outside (downloaded packages, imported bundles): the
// bytes are written to a file in a scratch folder, which the reader maps;
// every entry is read in order, whole and streamed, then a few again out of
// order, as callers that look entries up do.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipReader.h"

#include <cstring>
#include <istream>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

// Entries beyond this are not read: the directory may claim millions.
constexpr uint32_t kReadEntries = 64;

void readEntry(ZipReader& reader, uint32_t index) {
    const std::unique_ptr<ZipEntry> entry = reader.entry(index);
    if (!entry)
        return;
    (void)entry->name().length();
    (void)std::strlen(entry->comment());
    std::istream& stream = entry->stream();
    char chunk[512];
    size_t total = 0;
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0)
        total += size_t(stream.gcount());
    require(total == entry->size(), "an entry's stream gives all of its bytes");
    size_t streamed = 0;
    const ZipRefusal refusal = reader.copyEntry(index, [&](const unsigned char*, size_t chunk) {
        streamed += chunk;
        return true;
    });
    require(!refusal && streamed == entry->size(), "a streamed entry gives the bytes of the whole one");
}

} // namespace

VANTOREL_FUZZ_TARGET(ZipReader) {
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string path = scratch.write("archive.zip", vantorel::fuzz::asText(data, size));
    ZipReader reader{String(path)};
    (void)reader.comment().length();
    const uint32_t count = std::min(reader.entryCount(), kReadEntries);
    for (uint32_t i = 0; i < count; ++i)
        readEntry(reader, i);
    // Backwards, which makes the reader start over for each entry, and past
    // the end.
    for (uint32_t i = count; i-- > 0 && i + 4 > count;)
        readEntry(reader, i);
    readEntry(reader, reader.entryCount());
    return 0;
}
