#pragma once
// The sending half of a share: one thread that mails a written package once
// per mail client, then uploads it to each peer with the peer protocol
// (POST "/twx/collection", see PeerProtocol.h). Each failure is shown in a
// message box and the next recipient is tried; nothing is retried.
//
// Boxes: the sending thread hands every box to the user-interface thread
// (UiThreadHandOff) and waits until it is closed, so the next mail or upload
// starts only afterwards. Mail failures show in the product-titled
// information box, which names the package's path (so that the person can
// send it by other means), upload failures in a box captioned "Error"; both go
// through the dialog seam (platform/dialogs), so tests answer them.
//
// Ownership: the sender owns its mail clients and its thread. The package
// file is read, never removed.
// Threads: construct, setPackage, start, finish and destroy on the
// user-interface thread; run, sendByMail and postToPeer run on the sending
// thread, which alone touches the clients, peers and package meanwhile.
// Failure: nothing throws out of the sending thread; a failure there is
// shown or logged.

#include "toolkit/String.h"

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::toolkit {
class Thread;
}

namespace vantorel::webkit {

class MailClient;
class UiThreadHandOff;

// One peer to upload to.
struct PeerAddress {
    toolkit::String host;
    int port = 0;
};

// prefix, root, "_" and the UTC time now as fourteen digits (year, month,
// day, hour, minute, second): "/tmp/x/_20240131235959" for prefix "/tmp/x/"
// and an empty root.
toolkit::String makePackageFileName(const toolkit::String& root, const toolkit::String& prefix);

class ShareSender {
public:
    // Takes over the mail clients (null entries are dropped) and copies the
    // peers; no package yet.
    ShareSender(std::vector<std::unique_ptr<MailClient>> mailClients, std::vector<PeerAddress> peers);
    // finish().
    ~ShareSender();
    ShareSender(const ShareSender&) = delete;
    ShareSender& operator=(const ShareSender&) = delete;

    // The package to send: a ".twz" package, or a bare ".twx" store when
    // twz is false (the content type follows).
    void setPackage(const toolkit::String& path, bool twz);
    const toolkit::String& packagePath() const { return packagePath_; }

    // Starts the sending thread on run(). False, sending nothing, when one
    // was started before, when the package file is missing or empty (no
    // recipient is ever sent an empty or absent package), or when no thread
    // could be started; the last two are logged.
    bool start();
    // Whether a sending thread was started (also once it has ended).
    bool started() const { return started_; }
    // Waits for the sending thread, showing its boxes as they come; returns
    // at once when none was started.
    void finish();
    // Runs `done` on the user-interface thread once the sending thread has
    // sent everything and its last box was closed (the person's busy window
    // goes then). Set before start; not run when no thread started.
    void setWhenDone(std::function<void()> done) { whenDone_ = std::move(done); }

    // Sending thread: every mail client in order, then every peer in order.
    void run();
    // Fills the client's subject, body and attachment and sends it.
    void sendByMail(MailClient& client);
    // Uploads the package to http://host:port/twx/collection.
    void postToPeer(const toolkit::String& host, int port);

    const std::vector<PeerAddress>& peers() const { return peers_; }
    // The clients to mail; read them only while no sending thread runs.
    const std::vector<std::unique_ptr<MailClient>>& mailClients() const { return mailClients_; }

private:
    static int threadProc(void* sender);
    const char* contentType() const;
    // Shows the box on the user-interface thread and waits until closed.
    void showMailError(const toolkit::String& message);
    void showUploadError(const toolkit::String& message);

    std::vector<PeerAddress> peers_;
    std::vector<std::unique_ptr<MailClient>> mailClients_;
    toolkit::String packagePath_;
    bool twz_ = true;
    std::unique_ptr<UiThreadHandOff> boxes_;
    std::function<void()> whenDone_;
    toolkit::Thread* thread_ = nullptr;
    bool started_ = false;
};

} // namespace vantorel::webkit
