/*
 * Opens, reads and closes host files and streams for callers that want a plain result instead of a
 * raised error. Both ways of opening a file share one helper, which picks the file system and
 * frees the temporary path. The caller owns what it gets and hands it to the matching close
 * function, which empties the slot so that a second close does nothing.
 */
#include "pdfgeo/HostCalls.h"

#include "host/Error.h"
#include "pdfgeo/ManagedFileSys.h"
#include "toolkit/files/FileOps.h"

namespace vantorel::pdflkit {

namespace {

constexpr std::size_t kReadChunk = 256;

host::File openWithMode(const toolkit::String& path, unsigned mode, host::IFileSys* given) {
    host::IFileSys& fileSys = given ? *given : ManagedFileSys::instance();
    return host::guardedCall<host::File>(
        [&] {
            // Made outside the try because there is nothing to release if this raises. Once the
            // path exists, both ways out must release it; the rethrow lets guardedCall answer the
            // null file.
            const host::Path hostPath = host::pathFromText(fileSys, path.toStdString());
            try {
                const host::File file = fileSys.open(hostPath, mode);
                fileSys.releasePath(hostPath);
                return file;
            } catch (...) {
                fileSys.releasePath(hostPath);
                throw;
            }
        },
        host::File{});
}

} // namespace

bool openFile(const toolkit::String& path, host::File& file, host::IFileSys* fileSys) {
    // Cleared first so that a missing file also leaves null. An old handle is overwritten, not
    // closed.
    file = host::File{};
    if (toolkit::checkAccess(path, 0) != 0)
        return false;
    file = openWithMode(path, host::OpenRead, fileSys);
    return static_cast<bool>(file);
}

host::File openFileForWriting(const toolkit::String& path, host::IFileSys* fileSys) {
    return openWithMode(path, host::OpenWrite | host::OpenCreate, fileSys);
}

bool closeFile(host::File& file) {
    if (!file)
        return true;
    // The slot is emptied before the host call, so a close that raises leaves no stale handle
    // behind to be closed again.
    const host::File closing = file;
    file = host::File{};
    return host::guardedRun([&] { host::fileFileSys(closing).close(closing); });
}

host::ReadStream fileReadStream(host::File file) {
    return host::guardedCall<host::ReadStream>([&] { return host::streamOpenFile(file, 0); }, host::ReadStream{});
}

host::ReadStream cosStreamReadStream(host::CosObj stream) {
    return host::guardedCall<host::ReadStream>([&] { return host::streamOpenCosStream(stream); },
                                               host::ReadStream{});
}

host::ReadStream stringReadStream(const toolkit::String& text) {
    return host::guardedCall<host::ReadStream>(
        [&] { return host::streamOpenMemory(text.c_str(), text.byteLength() - 1); }, host::ReadStream{});
}

void closeStream(host::ReadStream& stream) {
    if (!stream)
        return;
    const host::ReadStream closing = stream;
    stream = host::ReadStream{};
    host::guardedRun([&] { host::streamClose(closing); });
}

toolkit::String readStreamToString(host::ReadStream& stream) {
    toolkit::String text;
    if (!stream)
        return text;
    char chunk[kReadChunk];
    for (;;) {
        // An error counts as 0 bytes, just like the end, so either one stops the loop.
        const std::size_t n = host::guardedCall<std::size_t>(
            [&] { return host::streamRead(chunk, 1, sizeof chunk, stream); }, 0);
        if (n == 0)
            break;
        text.append(chunk, static_cast<unsigned>(n));
    }
    return text;
}

} // namespace vantorel::pdflkit
