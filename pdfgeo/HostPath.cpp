/*
 * Keeps a host path together with the file system that has to release it, which may be the managed
 * one or a document's own.
 */
#include "pdfgeo/HostPath.h"

#include "host/Error.h"
#include "pdfgeo/ManagedFileSys.h"

namespace vantorel::pdflkit {

toolkit::String hostErrorText(std::int32_t code) {
    char buffer[256];
    return toolkit::String(host::errorText(code, buffer, sizeof buffer));
}

HostPath::HostPath(const toolkit::String& text) { reset(text); }

HostPath::HostPath(host::PDDoc doc) {
    host::CallFailure failure;
    host::guardedRun(
        [&] {
            const host::File file = host::pdDocFile(doc);
            if (!file)
                return;
            // Nothing is stored until both calls have succeeded, so an error at either one leaves
            // both members null.
            host::IFileSys& fileSys = host::fileFileSys(file);
            path_ = host::fileAcquirePath(file);
            fileSys_ = &fileSys;
        },
        &failure);
    if (failure)
        errorText_ = hostErrorText(failure.code);
}

HostPath::~HostPath() { release(); }

void HostPath::reset(const toolkit::String& text) {
    // Must come before fileSys_ changes, because the old path goes back to the file system it came
    // from.
    release();
    errorText_ = toolkit::String();
    fileSys_ = &ManagedFileSys::instance();
    host::CallFailure failure;
    path_ = host::guardedCall<host::Path>(
        [&] { return host::pathFromText(*fileSys_, text.toStdString()); }, host::Path{}, &failure);
    if (failure)
        errorText_ = hostErrorText(failure.code);
}

// Clears the path even when the host raises, so it is not released twice. The file system and
// error text stay as they are.
void HostPath::release() {
    if (fileSys_ && path_)
        host::guardedRun([&] { fileSys_->releasePath(path_); });
    path_ = host::Path{};
}

} // namespace vantorel::pdflkit
