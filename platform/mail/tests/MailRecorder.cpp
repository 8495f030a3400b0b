// A mail hand-off for tests: appends what each call received to the file
// named by VANTOREL_MAIL_RECORD and answers the code in VANTOREL_MAIL_RESULT
// (0 when unset). One line per item, "key=value", with CR, LF and '\'
// written as \r, \n and \\; a null text is written as "(null)":
//   call=<flags> session=<s> window=<w>
//   subject=, note=, messageType=, originator=, messageFlags=
//   recipient=<class>|<name>|<address>   (one per recipient, in order)
//   file=<position>|<path>|<file name>   (one per file)
//   end

#include "platform/mail/MailHandOff.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string recordedText(const char* text) {
    if (!text)
        return "(null)";
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += *c;
        }
    }
    return out;
}

void writeRecipient(FILE* out, const char* key, const MailHandOffRecipient& recipient) {
    std::fprintf(out, "%s=%u|%s|%s\n", key, recipient.recipientClass, recordedText(recipient.name).c_str(),
                 recordedText(recipient.address).c_str());
}

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t MAPISendMail(uintptr_t session, uintptr_t window,
                                                                        const MailHandOffMessage* message,
                                                                        uint32_t flags, uint32_t) {
    const char* path = std::getenv("VANTOREL_MAIL_RECORD");
    FILE* out = path ? std::fopen(path, "a") : nullptr;
    if (out) {
        std::fprintf(out, "call=%u session=%lu window=%lu\n", flags, static_cast<unsigned long>(session),
                     static_cast<unsigned long>(window));
        std::fprintf(out, "subject=%s\nnote=%s\nmessageType=%s\n", recordedText(message->subject).c_str(),
                     recordedText(message->noteText).c_str(), recordedText(message->messageType).c_str());
        if (message->originator)
            writeRecipient(out, "originator", *message->originator);
        else
            std::fprintf(out, "originator=(null)\n");
        std::fprintf(out, "messageFlags=%u\n", message->flags);
        for (uint32_t i = 0; i < message->recipientCount; ++i)
            writeRecipient(out, "recipient", message->recipients[i]);
        for (uint32_t i = 0; i < message->fileCount; ++i) {
            const MailHandOffFile& file = message->files[i];
            std::fprintf(out, "file=%u|%s|%s\n", file.position, recordedText(file.path).c_str(),
                         recordedText(file.fileName).c_str());
        }
        std::fprintf(out, "end\n");
        std::fclose(out);
    }
    const char* result = std::getenv("VANTOREL_MAIL_RESULT");
    return result ? static_cast<uint32_t>(std::strtoul(result, nullptr, 10)) : 0;
}
