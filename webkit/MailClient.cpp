/*
 * Sends one share e-mail, either through a mail library loaded at run time or through an SMTP
 * session. The hand-off path checks the recipients, converts the texts to the locale's character
 * set, lays them out as plain C structures and calls the library's entry; the SMTP path copies
 * server settings and message into a CSmtp and transmits. The library handle and entry pointers
 * live in the caller's MapiSendContext, so they survive from one send to the next until unloaded.
 * Hand-off errors come back as a code and text in that context, SMTP errors as an exception.
 */
#include "webkit/MailClient.h"

#include "platform/mail/MailHandOff.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"
#include "webkit/smtp/Smtp.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <strings.h>

namespace vantorel::webkit {

namespace {

// The hand-off's result texts, as the desktop mail interface words them.
const std::map<uint32_t, const char*>& mapiResultTexts() {
    // Code 7 has no entry, so mapiResultText gives an empty string for it, as for 0. The texts
    // stay untranslated here because translation happens at each lookup.
    static const std::map<uint32_t, const char*> texts = {
        {1, "The user canceled one of the dialog boxes. No message was sent."},
        {2, "One or more unspecified errors occurred. No message was sent."},
        {3, "There was no default logon, and the user failed to log on successfully when the logon dialog box "
            "was displayed. No message was sent."},
        {4, "The disk is full."},
        {5, "There was insufficient memory to proceed. No message was sent."},
        {6, "Access denied."},
        {8, "Too many sessions."},
        {9, "There were too many file attachments. No message was sent."},
        {10, "There were too many recipients. No message was sent."},
        {11, "The specified attachment was not found. No message was sent."},
        {12, "The specified attachment could not be opened. No message was sent."},
        {13, "The specified attachment could not be written. No message was sent."},
        {14, "A recipient did not appear in the address list. No message was sent."},
        {15, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent."},
        {16, "No messages."},
        {17, "Invalid messages."},
        {18, "The text in the message was too large. No message was sent."},
        {19, "Invalid session."},
        {20, "Type not supported."},
        {21, "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not "
             "set. No message was sent."},
        {22, "Message in use."},
        {23, "Network failure."},
        {24, "Invalid edit fields."},
        {25, "One or more recipients were invalid or did not resolve to any address."},
        {26, "Not supported."},
    };
    return texts;
}

// The system codes this client raises itself, with their system messages.
constexpr uint32_t kMailInvalidDataCode = 13;
// Kept apart from the result table because the numbers overlap: 13 is an attachment error when the
// library answers it, but invalid data when SendMAPI raises it for a message without recipients.
const std::map<uint32_t, const char*>& mailSystemMessages() {
    static const std::map<uint32_t, const char*> texts = {{kMailInvalidDataCode, "The data is invalid."}};
    return texts;
}

// The text in the locale's character set; the UTF-8 bytes unchanged when
// that set is UTF-8 or cannot hold the whole text.
std::string inLocaleCharset(const String& text) {
    const std::string utf8 = text.toStdString();
    const char* charset = nl_langinfo(CODESET);
    if (!charset || !*charset || strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "utf8") == 0)
        return utf8;
    iconv_t converter = iconv_open(charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return utf8;
    // Four output bytes for each input byte, plus 16 for shift sequences: "abc" gets 28. If that
    // were still too small, iconv would return -1 and the UTF-8 text would be used, so a text is
    // never cut short.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outNext = out.data();
    size_t outLeft = out.size();
    const size_t converted = iconv(converter, &in, &inLeft, &outNext, &outLeft);
    // The second iconv call, with no input, writes the closing sequence that returns a stateful
    // character set to its initial state. It runs only after the text itself converted, and its
    // bytes count as output too.
    const bool complete = converted != static_cast<size_t>(-1) &&
                          iconv(converter, nullptr, nullptr, &outNext, &outLeft) != static_cast<size_t>(-1) &&
                          inLeft == 0;
    iconv_close(converter);
    if (!complete)
        return utf8;
    // outLeft is the unused tail: "abc" in a single-byte set leaves 25 of 28 bytes, so 3 remain.
    out.resize(out.size() - outLeft);
    return out;
}

// A CR or LF would start a line of its own; a NUL would end the text early
// (an address cut there names another mailbox).
bool mailTextBreaksOrCuts(const String& text) {
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the
    // string would stop before it and a NUL in an address would go unnoticed.
    return text.toStdString().find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The folder of the module (plug-in or program) this code is linked into.
std::string mailClientModuleFolder() {
    Dl_info info{};
    // Looking up this function's own address finds the module that contains it, which for a
    // plug-in differs from the running program.
    if (!dladdr(reinterpret_cast<void*>(&mailClientModuleFolder), &info) || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    // "/opt/app/web.so" gives "/opt/app". A module directly under the root gives an empty string,
    // which still works because the caller adds the slash.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string mailHandOffLibraryPath() {
    // A variable that is set but empty counts as unset. A value without a slash is looked up by
    // dlopen along its library search path, while the default below always contains one.
    const char* named = std::getenv(MAIL_HAND_OFF_LIBRARY_VARIABLE);
    if (named && *named)
        return named;
    return mailClientModuleFolder() + "/" + MAIL_HAND_OFF_LIBRARY_NAME;
}

// Loads the library and its entry into the context once; false with the
// code and dlerror's text when either is missing.
bool loadHandOff(MapiSendContext& context) {
    // Both pointers are tested because a library that lacks the entry stays loaded with
    // sendFunction null. The next call then skips dlopen and only repeats the lookup.
    if (context.library && context.sendFunction)
        return true;
    // dlopen and dlsym report through dlerror and need not set errno. Clearing it keeps an
    // unrelated older value from being taken for the cause; ENOENT is used when it is still 0
    // afterwards.
    errno = 0;
    // RTLD_NOW resolves the library's symbols at load time, so an unresolved one fails here with a
    // text instead of in the middle of a send.
    if (!context.library)
        context.library = dlopen(mailHandOffLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (context.library)
        context.sendFunction = dlsym(context.library, MAIL_HAND_OFF_ENTRY);
    if (context.library && context.sendFunction) {
        // A null result is accepted here: SendMAPI then just leaves the cause empty.
        context.failureFunction = dlsym(context.library, MAIL_HAND_OFF_FAILURE_ENTRY);
        return true;
    }
    // errno is saved before dlerror and the string assignment, which may change it.
    const int code = errno ? errno : ENOENT;
    const char* text = dlerror();
    context.errorCode = static_cast<uint32_t>(code);
    context.errorText = text ? text : "";
    return false;
}

// The texts and descriptors of one message, kept alive for the call.
class HandOffMessage {
public:
    HandOffMessage(const MailClient& client) {
        subject_ = inLocaleCharset(client.subject);
        note_ = inLocaleCharset(client.body);
        path_ = inLocaleCharset(client.attachmentPath);
        fileName_ = inLocaleCharset(toolkit::Path(client.attachmentPath).fileName());
        addAll(client.to, kMailHandOffTo);
        addAll(client.cc, kMailHandOffCc);
        addAll(client.bcc, kMailHandOffBcc);
    }

    // The layout; valid while this object lives and is not changed.
    MailHandOffMessage layout() {
        // Descriptors hold pointers into names_ and addresses_, so they are built only once those
        // vectors are complete: a later push_back could move the strings and leave the pointers
        // dangling. Clearing first keeps a second call from listing each recipient twice.
        descriptors_.clear();
        for (std::size_t i = 0; i < classes_.size(); ++i) {
            // An empty display name is passed as null, not as an empty text.
            const char* name = names_[i].empty() ? nullptr : names_[i].c_str();
            descriptors_.push_back(MailHandOffRecipient{classes_[i], name, addresses_[i].c_str()});
        }
        file_ = MailHandOffFile{0, path_.c_str(), fileName_.c_str()};
        MailHandOffMessage message{};
        message.subject = subject_.c_str();
        message.noteText = note_.c_str();
        message.recipientCount = static_cast<uint32_t>(descriptors_.size());
        message.recipients = descriptors_.data();
        message.fileCount = 1;
        message.files = &file_;
        return message;
    }

private:
    // The three vectors grow in step, so index i means the same recipient in each. The address
    // stored is the one with the "SMTP:" prefix.
    void addAll(const toolkit::TypedVec<Recipient>& list, uint32_t recipientClass) {
        for (const Recipient* recipient : list) {
            classes_.push_back(recipientClass);
            names_.push_back(inLocaleCharset(recipient->displayName));
            addresses_.push_back(inLocaleCharset(recipient->mapiAddress));
        }
    }

    std::string subject_, note_, path_, fileName_;
    std::vector<uint32_t> classes_;
    std::vector<std::string> names_, addresses_;
    std::vector<MailHandOffRecipient> descriptors_;
    MailHandOffFile file_{};
};

// Checking address is enough for the hand-off too, since the Recipient constructor only puts a
// fixed prefix before it to form mapiAddress.
bool anyAddressBreaksOrCuts(const MailClient& client) {
    for (const auto* list : {&client.to, &client.cc, &client.bcc})
        for (const Recipient* recipient : *list)
            if (mailTextBreaksOrCuts(recipient->address))
                return true;
    return false;
}

// Whole texts, so that the SMTP client refuses a NUL rather than sending
// the text up to it.
void addSmtpRecipients(CSmtp& smtp, CSmtp::RecipientList kind, const toolkit::TypedVec<Recipient>& list) {
    for (const Recipient* recipient : list)
        smtp.AddRecipientEntry(kind, recipient->address.toStdString(), recipient->displayName.toStdString());
}

void sendThroughSmtp(const MailClient& client) {
    const SmtpServerConfig& server = client.server;
    CSmtp smtp;
    smtp.setServer(server.server.toStdString(), server.port, server.authenticate);
    if (server.authenticate) {
        smtp.setLogin(server.username.toStdString());
        smtp.setPassword(server.password.toStdString());
    }
    // useSSL wins when both flags are set; useTLS counts only without it.
    smtp.setSecurityType(server.useSSL ? CSmtp::UseSsl : server.useTLS ? CSmtp::UseStartTls : CSmtp::NoSecurity);
    smtp.setCertificateCheck(server.caFile.toStdString(), server.verifyCertificate);
    smtp.setSenderMail(server.sendermail.toStdString());
    smtp.setSenderName(server.sendername.toStdString());
    smtp.setReplyTo(server.replyto.toStdString());
    smtp.setSubject(client.subject.toStdString());
    smtp.setXMailer(client.xMailer.toStdString());
    for (const std::string& line : mailBodyLines(client.body))
        smtp.addMessageLine(line);
    smtp.addAttachment(client.attachmentPath.toStdString(), client.attachmentType.toStdString());
    addSmtpRecipients(smtp, CSmtp::To, client.to);
    addSmtpRecipients(smtp, CSmtp::Cc, client.cc);
    addSmtpRecipients(smtp, CSmtp::Bcc, client.bcc);
    // Everything must be set before this call. If it throws, Disconnect is skipped and smtp is
    // destroyed as the exception travels to SendSMTP.
    smtp.Transmit();
    smtp.Disconnect();
}

} // namespace

// mapiAddress is computed once, here; changing address later does not update it.
Recipient::Recipient(const String& displayName, const String& address)
    : displayName(displayName), address(address), mapiAddress(String("SMTP:" + address.toStdString())) {}

MapiSendContext::~MapiSendContext() { unloadLibrary(); }

// The entry pointers lead into the library's code, so they are dropped together with the handle.
// That makes a second call harmless, such as the destructor's after an explicit unload, and lets
// the next send load afresh.
void MapiSendContext::unloadLibrary() {
    if (library)
        dlclose(library);
    library = nullptr;
    sendFunction = nullptr;
    failureFunction = nullptr;
}

MailClient::MailClient() : useMapi(true) {}

// SendSMTP and SendMAPI do not look at useMapi, so the caller has to pick the one that fits.
MailClient::MailClient(const SmtpServerConfig& server) : useMapi(false), server(server) {}

MailClient::~MailClient() = default;

std::vector<std::string> mailBodyLines(const String& body) {
    std::vector<std::string> lines;
    const std::string text = body.toStdString();
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        std::string line = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
        // Only a CR directly before an LF goes; one at the very end of the body stays. "a\r\nb\n"
        // gives "a", "b" and a last empty line, because the text after the final LF counts as a
        // line.
        if (feed != std::string::npos && !line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (feed == std::string::npos)
            return lines;
        start = feed + 1;
    }
}

bool MailClient::SendSMTP() {
    // Only ECSmtp is translated; other exceptions, such as std::bad_alloc, pass through unchanged.
    try {
        sendThroughSmtp(*this);
    } catch (const ECSmtp& error) {
        const std::string text = error.GetText();
        toolkit::Logger::get("vantorel::webkit::MailClient::SendSMTP")
            ->debug(String::format("Error sending email: %s", text.c_str()), __func__, __LINE__);
        throw common::AdHocException(text.c_str());
    }
    return true;
}

bool MailClient::SendMAPI(MapiSendContext& context) {
    // Keeps the mail program's words about an earlier send on this context from being shown for
    // this one.
    context.cause.clear();
    if (!loadHandOff(context))
        return false;
    if (to.isEmpty() && cc.isEmpty() && bcc.isEmpty()) {
        // Only the code is set here; formatSystemMessage supplies the text when errorText is
        // empty.
        context.errorCode = kMailInvalidDataCode;
        return false;
    }
    // A line break in an address would reach the mail program as a second
    // header line or command, a NUL would cut it: refused before anything
    // is handed over.
    if (anyAddressBreaksOrCuts(*this)) {
        context.errorCode = kMailHandOffInvalidRecipients;
        context.errorText = mapiResultText(kMailHandOffInvalidRecipients);
        return false;
    }
    // layout holds bare pointers into message, so message has to stay alive and unchanged until
    // send returns.
    HandOffMessage message(*this);
    const MailHandOffMessage layout = message.layout();
    const uint32_t flags = mapiUserInteraction ? (kMailHandOffLogonUi | kMailHandOffDialog) : 0;
    const auto send = reinterpret_cast<MailHandOffSendFunction>(context.sendFunction);
    const uint32_t result = send(0, 0, &layout, flags, 0);
    if (result == kMailHandOffSuccess)
        return true;
    context.errorCode = result;
    context.errorText = mapiResultText(result);
    if (context.failureFunction) {
        const char* cause = reinterpret_cast<MailHandOffFailureFunction>(context.failureFunction)();
        context.cause = cause ? String(cause) : String();
    }
    return false;
}

String MailClient::formatSystemMessage(MapiSendContext& context) {
    // A text already present wins, such as dlerror's for a missing library. The text found is
    // stored in the context, so a later call returns it without another lookup.
    if (context.errorText.isEmpty() && context.errorCode != 0) {
        const auto found = mailSystemMessages().find(context.errorCode);
        if (found != mailSystemMessages().end())
            context.errorText = toolkit::translate(found->second);
    }
    return context.errorText;
}

String MailClient::mapiResultText(uint32_t result) {
    const auto found = mapiResultTexts().find(result);
    return found == mapiResultTexts().end() ? String() : String(toolkit::translate(found->second));
}

} // namespace vantorel::webkit
