#pragma once
// One e-mail of a share: a subject, a plain-text body and exactly one
// attachment, addressed to lists of recipients, sent either through the
// desktop's mail hand-off (platform/mail/MailHandOff.h) or straight to an
// SMTP server (webkit/smtp/Smtp.h).
//
// Ownership: a MailClient owns its recipients; it is filled and sent once,
// then deleted. Threads: a MailClient and a MapiSendContext are used by one
// thread at a time (the share job's sending thread).
//
// Failure: SendSMTP throws common::AdHocException carrying the SMTP
// client's error text; SendMAPI answers false and leaves the code and text
// in the context. Nothing else throws but std::bad_alloc.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::webkit {

using toolkit::String;

class Recipient {
public:
    // The MAPI address is "SMTP:" followed by the address.
    Recipient(const String& displayName, const String& address);

    String displayName;
    String address;
    String mapiAddress;
};

// One configured SMTP server (the mail manager reads it from the
// collaboration configuration). Port 0 means the default port.
struct SmtpServerConfig {
    String name;
    String server;
    uint16_t port = 0;
    bool authenticate = false;
    bool useSSL = false;
    bool useTLS = false;
    String username;
    String password;
    String sendermail;
    String sendername;
    String replyto;
    // The CA file that checks the server's certificate (empty: the
    // system's store), and whether the certificate is checked at all.
    String caFile;
    bool verifyCertificate = true;
};

// The state of one hand-off send, owned by the caller of SendMAPI. The
// library stays loaded after SendMAPI; unloadLibrary, or the destructor,
// unloads it.
struct MapiSendContext {
    MapiSendContext() = default;
    ~MapiSendContext();
    MapiSendContext(const MapiSendContext&) = delete;
    MapiSendContext& operator=(const MapiSendContext&) = delete;

    void unloadLibrary();

    void* library = nullptr;          // the dlopen handle, null until loaded
    void* sendFunction = nullptr;     // its MAPISendMail
    void* failureFunction = nullptr;  // its optional failure entry, or null
    uint32_t errorCode = 0;           // 0: no error
    String errorText;                 // empty: none
    String cause;                     // the mail program's own words; empty: none
};

class MailClient {
public:
    // A hand-off (MAPI) client.
    MailClient();
    // An SMTP client for the server.
    explicit MailClient(const SmtpServerConfig& server);
    ~MailClient();
    MailClient(const MailClient&) = delete;
    MailClient& operator=(const MailClient&) = delete;

    // Sends to the server: true, or throws common::AdHocException with the
    // SMTP client's error text (also logged at debug level).
    bool SendSMTP();

    // Hands the message to the mail hand-off library: the one named by
    // VANTOREL_MAIL_LIBRARY, else vantorel-mail.so in the folder of the
    // module holding this code. False with the context's code set when the
    // library or its entry is missing (the text is dlerror's), when there
    // are no recipients (13), when an address holds a line break or a NUL
    // (25) or when the library answers an error (its code; the text from
    // the result table, translated, or empty for a code without one; the
    // cause from the library's failure entry when it has one).
    bool SendMAPI(MapiSendContext& context);

    // The context's error text; when it is empty and the code is not 0, it
    // is first filled with the system's message for the code (empty when
    // there is none).
    static String formatSystemMessage(MapiSendContext& context);

    // The translated text of a hand-off result; empty for 0 and for codes
    // without a text.
    static String mapiResultText(uint32_t result);

    bool useMapi;
    bool mapiUserInteraction = false;
    SmtpServerConfig server;
    String xMailer{"Vantorel"};
    String subject;
    String body;
    String attachmentPath;
    String attachmentType;
    toolkit::ManagedTypedVec<Recipient> to;
    toolkit::ManagedTypedVec<Recipient> cc;
    toolkit::ManagedTypedVec<Recipient> bcc;
};

// The body's message lines: cut at each LF, a CR just before an LF
// dropped; an empty body gives no lines.
std::vector<std::string> mailBodyLines(const String& body);

} // namespace vantorel::webkit
