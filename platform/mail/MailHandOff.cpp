// The default mail hand-off: the message becomes the arguments of
// `xdg-email`, which opens the desktop mail program's compose window with
// it. The program is started with posix_spawnp and an argument vector, so
// no shell ever reads a text of the message, and addresses go behind
// --to/--cc/--bcc, so an address can never pass for an option or for a
// whole mailto: address of its own. What xdg-email says when it fails (no
// mail program set up, say) is kept for the caller's message.

#include "platform/mail/MailHandOff.h"

#include "platform/RunProgram.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// xdg-email's exit codes for a missing and an unreadable file.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgFileUnreadable = 5;

bool holdsLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// The address without its "SMTP:" type prefix.
std::string plainAddress(const char* address) {
    if (strncasecmp(address, "SMTP:", 5) == 0)
        return address + 5;
    return address;
}

// The xdg-email arguments of the message, or a result code when the
// message cannot be handed over.
uint32_t argumentsFor(const MailHandOffMessage& message, std::vector<std::string>& arguments) {
    arguments = {"xdg-email"};
    for (uint32_t i = 0; i < message.recipientCount; ++i) {
        const MailHandOffRecipient& recipient = message.recipients[i];
        if (!recipient.address || holdsLineBreak(recipient.address) || plainAddress(recipient.address).empty())
            return kMailHandOffInvalidRecipients;
        static const char* const kOptions[] = {"--to", "--cc", "--bcc"};
        if (recipient.recipientClass < kMailHandOffTo || recipient.recipientClass > kMailHandOffBcc)
            return kMailHandOffBadRecipientType;
        arguments.push_back(kOptions[recipient.recipientClass - 1]);
        arguments.push_back(plainAddress(recipient.address));
    }
    // xdg-email refuses an empty subject or body: they are left out instead.
    if (message.subject && *message.subject)
        arguments.insert(arguments.end(), {"--subject", message.subject});
    if (message.noteText && *message.noteText)
        arguments.insert(arguments.end(), {"--body", message.noteText});
    for (uint32_t i = 0; i < message.fileCount; ++i) {
        const char* path = message.files[i].path;
        struct stat status {};
        if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
            return kMailHandOffAttachmentNotFound;
        arguments.insert(arguments.end(), {"--attach", path});
    }
    return kMailHandOffSuccess;
}

// Why the calling thread's last send failed.
thread_local std::string lastFailure;

std::string failureOf(const platform::ProgramEnd& end) {
    if (!end.errorLine.empty())
        return end.errorLine;
    if (end.status < 0)
        return "xdg-email could not be started, or it was stopped.";
    return "xdg-email ended with status " + std::to_string(end.status) + ".";
}

uint32_t resultOfExit(int status) {
    switch (status) {
    case 0: return kMailHandOffSuccess;
    case kXdgFileMissing: return kMailHandOffAttachmentNotFound;
    case kXdgFileUnreadable: return kMailHandOffAttachmentOpenFailure;
    default: return kMailHandOffFailure;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t MAPISendMail(uintptr_t, uintptr_t,
                                                                        const MailHandOffMessage* message,
                                                                        uint32_t, uint32_t) {
    try {
        lastFailure.clear();
        if (!message || (message->recipientCount && !message->recipients) ||
            (message->fileCount && !message->files))
            return kMailHandOffFailure;
        std::vector<std::string> arguments;
        const uint32_t refused = argumentsFor(*message, arguments);
        if (refused != kMailHandOffSuccess)
            return refused;
        const platform::ProgramEnd end = platform::runProgramReadingErrors(arguments);
        if (end.status != 0)
            lastFailure = failureOf(end);
        return resultOfExit(end.status);
    } catch (...) {
        return kMailHandOffFailure;  // out of memory building the arguments
    }
}

extern "C" __attribute__((visibility("default"))) const char* VantorelMailLastFailure() { return lastFailure.c_str(); }
