#include "toolkit/zip/ZipBounds.h"

#include "toolkit/FormattedText.h"
#include "toolkit/UtfSeq.h"

#include <string>

namespace vantorel::toolkit {

uint32_t zipNameDepth(const char* name, size_t length, uint32_t limit) {
    uint32_t depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= length && depth <= limit; ++i) {
        if (i < length && name[i] != '/' && name[i] != '\\')
            continue;
        const size_t size = i - start;
        if (size > 1 || (size == 1 && name[start] != '.'))
            ++depth;
        start = i + 1;
    }
    return depth;
}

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
           cause == ZipRefusalCause::kEntryTooLarge || cause == ZipRefusalCause::kRatioTooHigh ||
           cause == ZipRefusalCause::kNameTooLong || cause == ZipRefusalCause::kNameTooDeep ||
           cause == ZipRefusalCause::kTooManyFolders;
}

namespace {

// The name as a message shows it: whole when short, else its start and its
// end around "...", cut between characters.
std::string shownName(const String& name) {
    const std::string text = name.toStdString();
    if (text.size() <= ZipRefusal::kShownNameLength)
        return text;
    const size_t part = ZipRefusal::kShownNameLength / 2;
    const size_t head = utf8::cutLength(text.data(), text.size(), part);
    size_t tail = text.size() - part;
    // Moved forward past continuation bytes, so that no character is split.
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
        ++tail;
    return text.substr(0, head) + "..." + text.substr(tail);
}

} // namespace

String ZipRefusal::text() const {
    String message;
    if (hasEntry)
        printfToString(message, "entry %u \"%s\" of \"%s\" refused: %s", index, shownName(entry).c_str(),
                       archive.c_str(), reason.c_str());
    else
        printfToString(message, "archive \"%s\" refused: %s", archive.c_str(), reason.c_str());
    return message;
}

} // namespace vantorel::toolkit
