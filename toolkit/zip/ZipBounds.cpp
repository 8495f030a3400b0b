#include "toolkit/zip/ZipBounds.h"

#include "toolkit/FormattedText.h"

namespace vantorel::toolkit {

ZipRefusal ZipRefusal::ofArchive(const String& archive, ZipRefusalCause cause, const String& reason) {
    ZipRefusal refusal;
    refusal.cause = cause;
    refusal.archive = archive;
    refusal.reason = reason;
    return refusal;
}

ZipRefusal ZipRefusal::ofEntry(const String& archive, uint32_t index, const String& entry, ZipRefusalCause cause,
                               const String& reason) {
    ZipRefusal refusal = ofArchive(archive, cause, reason);
    refusal.hasEntry = true;
    refusal.index = index;
    refusal.entry = entry;
    return refusal;
}

bool ZipRefusal::isBound() const {
    return cause == ZipRefusalCause::kTooManyEntries || cause == ZipRefusalCause::kTotalTooLarge ||
           cause == ZipRefusalCause::kEntryTooLarge || cause == ZipRefusalCause::kRatioTooHigh;
}

String ZipRefusal::text() const {
    String message;
    if (hasEntry)
        printfToString(message, "entry %u \"%s\" of \"%s\" refused: %s", index, entry.c_str(), archive.c_str(),
                       reason.c_str());
    else
        printfToString(message, "archive \"%s\" refused: %s", archive.c_str(), reason.c_str());
    return message;
}

} // namespace vantorel::toolkit
