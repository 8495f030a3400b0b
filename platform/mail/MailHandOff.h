#pragma once
// The mail hand-off: a loadable library that takes one message and hands it
// to the desktop's mail program. Callers load it with dlopen and look up the
// one exported entry, MAPISendMail, whose call shape is that of the send
// function of a desktop mail interface:
//   result = MAPISendMail(session, parentWindow, &message, flags, reserved)
// The default library (platform/mail/MailHandOff.cpp) starts `xdg-email`
// with the message as an argument vector; tests load a recorder instead.
//
// Layout: plain C, so that any library built against this header answers.
// Texts are NUL-terminated, in the locale's character set; a null text is
// "none". The message and everything it points to belong to the caller and
// stay valid only during the call.
//
// Result: 0 when the message was handed over; otherwise one of the codes
// below (the caller keeps a text for each). A library may also export
// MAIL_HAND_OFF_FAILURE_ENTRY: it answers why the calling thread's last
// send failed in the mail program's own words (the default library: the
// last line xdg-email wrote to its error output, or its exit status), empty
// when the last send succeeded or nothing more is known. The text stays
// valid until that thread's next send. The library never throws.
// Threads: one call at a time per message; the default library keeps only
// each thread's last failure.

#include <stdint.h>

extern "C" {

// Recipient classes.
enum { kMailHandOffTo = 1, kMailHandOffCc = 2, kMailHandOffBcc = 3 };

// Call flags: show a logon dialog, show the message before sending it.
enum { kMailHandOffLogonUi = 0x1, kMailHandOffDialog = 0x8 };

// Results.
enum {
    kMailHandOffSuccess = 0,
    kMailHandOffUserAbort = 1,
    kMailHandOffFailure = 2,
    kMailHandOffAttachmentNotFound = 11,
    kMailHandOffAttachmentOpenFailure = 12,
    kMailHandOffBadRecipientType = 15,
    kMailHandOffInvalidRecipients = 25,
};

struct MailHandOffRecipient {
    uint32_t recipientClass;  // kMailHandOffTo, Cc or Bcc
    const char* name;         // display name, or null
    const char* address;      // "SMTP:" followed by the address
};

struct MailHandOffFile {
    uint32_t position;        // where in the note text the file shows (0)
    const char* path;         // full path of the file
    const char* fileName;     // the name the recipient sees, or null
};

struct MailHandOffMessage {
    const char* subject;      // or null
    const char* noteText;     // the body, or null
    const char* messageType;  // null: an ordinary message
    const MailHandOffRecipient* originator;  // null: the default sender
    uint32_t recipientCount;
    const MailHandOffRecipient* recipients;
    uint32_t fileCount;
    const MailHandOffFile* files;
    uint32_t flags;           // message flags, 0
};

// The exported entry; session and parentWindow are opaque handles (0: none).
typedef uint32_t (*MailHandOffSendFunction)(uintptr_t session, uintptr_t parentWindow,
                                            const MailHandOffMessage* message, uint32_t flags,
                                            uint32_t reserved);

// The optional entry: the calling thread's last failure, never null.
typedef const char* (*MailHandOffFailureFunction)(void);

} // extern "C"

// The exported entry's name, the library's file name (staged beside the
// geo plug-in), and the environment variable that names another library.
#define MAIL_HAND_OFF_ENTRY "MAPISendMail"
#define MAIL_HAND_OFF_FAILURE_ENTRY "VantorelMailLastFailure"
#define MAIL_HAND_OFF_LIBRARY_NAME "vantorel-mail.so"
#define MAIL_HAND_OFF_LIBRARY_VARIABLE "VANTOREL_MAIL_LIBRARY"
