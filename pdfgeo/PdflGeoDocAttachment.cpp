/*
 * Writes a PDF's embedded file to disk and reads its date, description and size through the host.
 * The three readers run their host calls inside a guarded call that turns a host error into a
 * CallFailure; the reader logs it under its own name and returns an empty text or zero. extract
 * settles the target path first, then opens, writes and closes the file. All of them work on the
 * one file specification given at construction.
 */
#include "pdfgeo/PdflGeoDocAttachment.h"

#include "host/Error.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HostCalls.h"
#include "pdfgeo/SafeFileName.h"
#include "toolkit/DateTime.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"

#include <climits>
#include <string>

namespace vantorel::acrokit {

namespace {

constexpr std::size_t kLoggedHostMessageSize = 4096;

void logHostError(const host::CallFailure& failure, const char* function, int line) {
    std::string message = failure.text;
    // Keeps the logged text below the limit: a message of 5000 bytes is cut to 4095, one of 4095
    // stays whole.
    if (message.size() >= kLoggedHostMessageSize)
        message.resize(kLoggedHostMessageSize - 1);
    toolkit::Logger::root()->error(String(message), function, line);
}

void logError(const char* message, int line) {
    toolkit::Logger::root()->error(message, "PdflGeoDocAttachment::extract", line);
}

} // namespace

PdflGeoDocAttachment::PdflGeoDocAttachment(const String& name, const String& description,
                                           host::PDFileSpec fileSpec)
    : geokit::GeoDocAttachment(name, description), fileSpec_(fileSpec) {}

PdflGeoDocAttachment::~PdflGeoDocAttachment() = default;

bool PdflGeoDocAttachment::extract(const String& path, const String& prefix) {
    const String normalized = toolkit::Path::normalizeSeparators(path);
    String target = normalized;
    // Tested on the normalized text, so "out\" counts as a folder just as "out/" does. The prefix
    // matters only in this branch; for a plain file path it is ignored.
    if (normalized.endsWith("/")) {
        if (toolkit::checkAccess(normalized, 0) != 0 && toolkit::makeDirectories(normalized, true) != 0) {
            logError("PdflGeoDocAttachment::extract can't create directory.", __LINE__);
            return false;
        }
        // The name comes from the PDF: it must not reach outside the folder
        // nor replace a file that is there already.
        target = pdflkit::uniqueFilePathIn(normalized, prefix, name());
        // An empty path is how a refused name shows. Returning here comes before any file is
        // opened, though a folder made above stays.
        if (target.isEmpty()) {
            logError("PdflGeoDocAttachment::extract refuses the attachment's file name.", __LINE__);
            return false;
        }
    }
    host::File file = pdflkit::openFileForWriting(target);
    if (!file) {
        logError("PdflGeoDocAttachment::extract can't create file.", __LINE__);
        return false;
    }
    host::CallFailure failure;
    // Opening keeps an existing file's bytes: cut the file after the new
    // data, so that a longer old file keeps no stale tail. Cutting after
    // writing leaves an existing file untouched when there is no data.
    const bool written = host::guardedRun(
        [&] {
            // The write leaves the position at the end of the new data: 10 bytes written over a
            // 30-byte file leave it at 10, and the cut drops the other 20. The two calls must keep
            // this order.
            host::pdFileSpecWriteData(fileSpec_, file);
            host::IFileSys& fileSys = host::fileFileSys(file);
            fileSys.setEndOfFile(file, fileSys.position(file));
        },
        &failure);
    if (!written)
        logHostError(failure, "PdflGeoDocAttachment::extract", __LINE__);
    // Reached after a failed write too, since the guard has caught the host error, so the file
    // does not stay open. A failed close alone also makes the result false.
    const bool closed = pdflkit::closeFile(file);
    return written && closed;
}

String PdflGeoDocAttachment::dateText() const {
    host::CallFailure failure;
    const String text = host::guardedCall<String>(
        [&] {
            const host::PDDate date = host::pdFileSpecModDate(fileSpec_);
            // A missing date is no error: the empty text returned here leaves the failure unset,
            // so nothing is logged.
            if (!date.valid)
                return String();
            return toolkit::formatDateTime(date.year, date.month, date.day, date.hour, date.minute,
                                           date.second);
        },
        String(), &failure);
    if (failure)
        logHostError(failure, "PdflGeoDocAttachment::dateText", __LINE__);
    return text;
}

String PdflGeoDocAttachment::storedDescription() const {
    host::CallFailure failure;
    const String text = host::guardedCall<String>(
        [&] {
            const host::CosObj desc = host::cosDictGet(host::pdFileSpecCosObj(fileSpec_), "Desc");
            // A "Desc" entry that is not a string reads like an absent one, empty and without a
            // log line.
            return host::cosType(desc) == host::CosType::String ? pdflkit::cosValueToString(desc) : String();
        },
        String(), &failure);
    if (failure)
        logHostError(failure, "PdflGeoDocAttachment::storedDescription", __LINE__);
    return text;
}

int PdflGeoDocAttachment::hostNumber() const {
    host::CallFailure failure;
    const std::int64_t size =
        host::guardedCall<std::int64_t>([&] { return host::pdFileSpecSize(fileSpec_); }, 0, &failure);
    if (failure)
        logHostError(failure, "PdflGeoDocAttachment::hostNumber", __LINE__);
    // The host's size is 64 bits wide: 3000000000 comes back as 2147483647 instead of wrapping.
    // Zero stands for an empty file as well as for a host error, which only the log tells apart.
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

} // namespace vantorel::acrokit
