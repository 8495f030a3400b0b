/*
 * Sends one package file on a background thread, first through each mail client and then by HTTP
 * POST to each peer. The caller sets the package, calls start() and later finish(), which the
 * destructor calls too. Message boxes and the whenDone_ callback go through boxes_: the sending
 * thread hands them over and waits, while finish() serves them. A send that reports failure or
 * throws AdHocException shows a box and the run goes on with the next recipient; other exceptions
 * end the run in threadProc.
 */
#include "webkit/ShareSender.h"

#include "guikit/MessageBoxes.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Exception.h"
#include "toolkit/Thread.h"
#include "toolkit/Translate.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/web/HttpClient.h"
#include "toolkit/web/HttpRequest.h"
#include "toolkit/web/HttpResponse.h"
#include "webkit/MailClient.h"
#include "webkit/ProtectedMode.h"
#include "webkit/UiThreadHandOff.h"

#include <sys/stat.h>

#include <ctime>
#include <exception>

namespace vantorel::webkit {

using toolkit::String;

namespace {

const char* const kCollectionTarget = "/twx/collection";

String senderTranslated(const char* text) { return String(toolkit::translate(text)); }

toolkit::Logger* senderLog() { return toolkit::Logger::get("vantorel::webkit::ShareSender"); }

// The local time now as ctime writes it, without its line feed.
String localTimeText() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    // ctime_r writes into the caller's buffer, where ctime would share a static one with other
    // threads. Its text takes 26 bytes with the line feed and the closing zero, so 32 are enough.
    if (!ctime_r(&now, text))
        return String();
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return String(line);
}

// Why a send that reported failure failed: the hand-off's text, else the
// code; then the mail program's own words when it said any.
String mailFailureText(MapiSendContext& context) {
    String text = MailClient::formatSystemMessage(context);
    if (text.isEmpty())
        text = String::format(toolkit::translate("Error code: %u."), unsigned(context.errorCode));
    if (!context.cause.isEmpty())
        text += String("\n") + context.cause;
    return text;
}

// A regular file with at least one byte.
bool packageReadable(const String& path) {
    // stat follows symbolic links, so a link to a regular file passes, while a folder or a file of
    // 0 bytes does not.
    struct stat status {};
    return !path.isEmpty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

} // namespace

String makePackageFileName(const String& root, const String& prefix) {
    // The precise clock: time() may lag it by a tick, which would stamp a
    // name with the second before the one other clocks already show.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    String name = prefix;
    name += root;
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. At clock value 0,
    // tm_year is 70 and tm_mon 0, so the root "plan" without a prefix gives "plan_19700101000000".
    // The stamp is in UTC, so it does not depend on the machine's time zone.
    name += String::format("_%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                           utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

ShareSender::ShareSender(std::vector<std::unique_ptr<MailClient>> mailClients, std::vector<PeerAddress> peers)
    : peers_(std::move(peers)), boxes_(std::make_unique<UiThreadHandOff>()) {
    // Null clients are dropped here, because run() dereferences each one without a test.
    for (auto& client : mailClients)
        if (client)
            mailClients_.push_back(std::move(client));
}

ShareSender::~ShareSender() { finish(); }

// Call it before start(): the sending thread reads both fields without a lock.
void ShareSender::setPackage(const String& path, bool twz) {
    packagePath_ = path;
    twz_ = twz;
}

bool ShareSender::start() {
    // started_ stays true after finish(), so one object sends at most once. A start that failed
    // leaves it false and may be tried again.
    if (started_)
        return false;
    // Checked before the thread is made: when start() returns false nothing ran, and whenDone_ is
    // not called either.
    if (!packageReadable(packagePath_)) {
        senderLog()->error(String::format("The package \"%s\" is missing or empty: nothing was sent.",
                                          packagePath_.c_str()),
                           __func__, __LINE__);
        return false;
    }
    thread_ = new toolkit::Thread(&ShareSender::threadProc, this);
    if (thread_->joinable()) {
        started_ = true;
        return true;
    }
    senderLog()->error(String("The sending thread of the share could not be started."), __func__, __LINE__);
    toolkit::deleteThread(thread_);
    thread_ = nullptr;
    return false;
}

void ShareSender::finish() {
    // Nothing to wait for when no thread was started or an earlier finish() already ended it; this
    // is what lets the destructor call finish() again.
    if (!thread_)
        return;
    // The thread may wait for a box right now: show its boxes while waiting,
    // or the two threads would wait for each other.
    boxes_->serveUntilClosed();
    toolkit::deleteThread(thread_);
    thread_ = nullptr;
}

int ShareSender::threadProc(void* sender) {
    auto* self = static_cast<ShareSender*>(sender);
    // Exceptions from the run are caught here, so that whenDone_ and close() below are still
    // reached after a failed run.
    try {
        self->run();
    } catch (const std::exception& e) {
        senderLog()->error(String::format("The share stopped: %s", e.what()), __func__, __LINE__);
    } catch (...) {
        senderLog()->error(String("The share stopped on an unknown exception."), __func__, __LINE__);
    }
    if (self->whenDone_)
        self->boxes_->runAndWait(self->whenDone_);
    // Lets serveUntilClosed() in finish() return. It has to come after whenDone_, which still
    // needs the hand-off to be served.
    self->boxes_->close();
    return 0;
}

void ShareSender::run() {
    // One recipient at a time: an error box holds up the sends after it until it has been dealt
    // with.
    for (auto& client : mailClients_)
        sendByMail(*client);
    for (const PeerAddress& peer : peers_)
        postToPeer(peer.host, peer.port);
}

// Mail attachments and uploads both take their type from here, so the two ways of sending cannot
// disagree about the package.
const char* ShareSender::contentType() const { return twz_ ? "application/twz" : "application/twx"; }

void ShareSender::sendByMail(MailClient& client) {
    client.attachmentType = contentType();
    client.attachmentPath = packagePath_;
    // Taken once, so that the body and the subject show the same time.
    const String time = localTimeText();
    String body = client.body;
    // The client's own text stays on top, with a blank line before the generated one; an empty
    // body begins with the generated text.
    if (!body.isEmpty())
        body += "\n\n";
    body += senderTranslated("This message was generated by Vantorel's Email Collaboration tool.");
    body += "\n";
    body += time;
    client.body = body;
    client.subject = senderTranslated("Vantorel Email Collaboration") + String(" on ") + time;

    // Stays empty when the mail went out; any text in it means failure, whether the send returned
    // false or threw.
    String message;
    MapiSendContext context;
    try {
        const bool sent = client.useMapi ? client.SendMAPI(context) : client.SendSMTP();
        if (!sent)
            message = senderTranslated("There was an error sending the E-mail.") + String("\n") +
                      mailFailureText(context);
    } catch (const common::AdHocException& e) {
        message = senderTranslated("There was an error sending the E-mail.") + String("\n") + String(e.what());
    }
    if (message.isEmpty())
        return;
    // Asked only after a failure. Nothing checks whether the mode was the cause, so the added
    // sentence says no more than that it may be.
    if (queryReaderProtectedMode()) {
        message += "\n";
        message += senderTranslated(
            "When Adobe's Protected Mode is enabled, you may not be able to send Peer-to-Peer Collaboration E-mails.");
    }
    // The package stays on disk: the person can send it by other means.
    message += "\n\n";
    message += senderTranslated("The package was not sent. You can attach it to a mail yourself:");
    message += "\n";
    message += packagePath_;
    showMailError(message);
}

void ShareSender::postToPeer(const String& host, int port) {
    // Read anew for each peer, and declared before the request, so its bytes outlive the request
    // built on them.
    toolkit::MemFile package(packagePath_);
    // The file passed the test in start(), but it may have gone or been emptied since, during the
    // mails or earlier uploads. This case is logged without a box.
    if (!package.data() || package.size() == 0) {
        senderLog()->error(String::format("The package %s could not be read; it was not uploaded to %s:%d.",
                                          packagePath_.c_str(), host.c_str(), port),
                           __func__, __LINE__);
        return;
    }
    const String url = String::format("http://%s:%d%s", host.c_str(), port, kCollectionTarget);
    HttpRequest request(String("POST"), url, uint32_t(package.size()), reinterpret_cast<const char*>(package.data()));
    request.setHeader(String("Content-Type"), String(contentType()));
    // The cast makes the argument match %llu whatever the type of size() is; a mismatch in a
    // variadic call is undefined.
    request.setHeader(String("Content-Length"), String::format("%llu", static_cast<unsigned long long>(package.size())));
    // The name carries the time of this upload and not that of the package, so two peers may get
    // the same package under different names.
    request.setHeader(String("File-Name"),
                      makePackageFileName(plugin::UserPreferences::twzRootName().value(), String()));
    try {
        std::unique_ptr<HttpResponse> response(HttpClient::get(request));
        // Only 200 counts as success; another status, even 204, is shown as an error with its code
        // and reason.
        if (response->status() == 200)
            return;
        showUploadError(String::format(toolkit::translate("Error %d: %s\nUnable to update data to peer at %s"),
                                       int(response->status()), response->reason().c_str(), url.c_str()));
    } catch (const common::AdHocException& e) {
        showUploadError(String(e.what()));
    }
}

void ShareSender::showMailError(const String& message) {
    const std::string text = message.toStdString();
    // The text is captured by copy, so the function handed over owns what it shows and needs
    // nothing from this thread's stack.
    boxes_->runAndWait([text] { guikit::messageBoxUtf8(text); });
}

void ShareSender::showUploadError(const String& message) {
    platform::MessageBoxRequest request;
    request.caption = toolkit::translate("Error");
    request.text = message.toStdString();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    // The request is filled on the sending thread; only the showing of the box goes through the
    // hand-off.
    boxes_->runAndWait([request] { libacro::runModalMessageBox(request); });
}

} // namespace vantorel::webkit
