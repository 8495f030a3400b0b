#pragma once
// The collaboration mail manager of the geo plug-in, one per process: it
// holds the mail transport settings of the "Collaboration" configuration,
// watches the user's inbox folder (preference P2PImportInboxDirectory) and
// announces the packages that arrive there, runs the embedded peer server
// when the configuration names one ("twxServer"), and turns the recipients
// a share command collected into mail clients and peers for a new share job
// (ShareJob), ending the previous job first.
//
// Configuration keys (Config notation), with their defaults when missing:
//   email/mapi/userinteraction   bool, false: MAPI mails show the mail
//                                program's dialog
//   email/default                text, "mapi": the transport of contacts
//                                whose address has no scheme
//   email/smtpcount              integer, 0 (negative counts as 0)
//   email/smtp<i>/...            server entry i (0 .. smtpcount-1): server,
//       port (decimal, kept in 16 bits), useSSL, useTLS, authenticate,
//       username, password, sendername, sendermail, replyto (default: the
//       entry's sendermail), caFile, verifyCertificate (default true), and
//       the attribute @name, the transport name contacts use
//   twxServer                    when present the peer server is started
//                                (webkit/PeerRequestHandler.h for its keys)
// No key is validated; entries may share a name (the first wins).
//
// Arrivals: the watcher's thread hands each package name the folder gained
// (created, or renamed to a ".twz" or ".twx" name) to the inbox arrivals
// (InboxArrivals.h), whose worker waits until the file is ready (the folder
// quiet for Timing::arrivalWait, the file unchanged) and hands each batch
// of ready files to the user-interface thread as one mail event. There
// onMailEvent announces the batch (ReceivedPackages.h): the popup shows the
// first, the others queue, and each is read once, when it comes to be
// shown. Nothing on the user-interface thread waits for a file. Reading
// there takes only the package's comment, bounded in size and time
// (twx/PackageSummary.h); reading only the package shown keeps a burst from
// holding it up.
//
// Threads: construction, destruction, watchInbox after a preference change,
// onMailEvent and dispatchByTransport run on the host's user-interface
// thread, with wx running when events are to be handled. The inbox watcher's
// thread calls update and onInboxChanged; they only note arrivals and queue
// a refresh of the inbox indicators (CallAfter) and never touch a window;
// the arrivals' worker only queues mail events (QueueEvent). So stopping
// the watcher and the worker from the user-interface thread cannot wait on
// a thread that waits for windows.
// Lock order: the process-wide previous change set's lock is released
// before the arrivals' lock is taken; wx's event queue lock is taken by the
// worker with no lock of ours held.
//
// Failure: a watcher that cannot be built or started throws
// common::AdHocException "Cannot start DirectoryWatcher on <folder>"
// (translated) out of watchInbox and so out of the constructor; after a
// preference change, update shows it in a box instead. A peer
// server that does not start is reported in the product-titled box
// "Cannot start Server" (dialog seam); the manager works on without it.
//
// Ownership: the manager owns its event handler, watcher, arrivals, peer
// handler and latest share job; it observes UserPreferences from
// construction to destruction. The watcher stops before the arrivals, and
// the arrivals' worker ends before the event handler it queues to goes.

#include "markuptools/collaboration/InboxItem.h"
#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "webkit/MailClient.h"
#include "webkit/ShareSender.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vantorel::toolkit {
class Config;
class DirectoryWatcher;
struct DirectoryChanges;
}
namespace vantorel::webkit {
class PeerRequestHandler;
}

namespace vantorel::markuptools {

class InboxArrivals;
class KVXMailEventHandler;
class ShareJob;
class wxKVXMailEvent;

// The recipients of one share by transport text ("mapi", "http",
// "default" or an SMTP entry's name), in byte-wise order of the texts.
using RecipientGroups = std::map<toolkit::String, std::vector<webkit::Recipient>>;

// What one share is sent to: a mail per transport, then the peers.
struct ShareRecipients {
    std::vector<std::unique_ptr<webkit::MailClient>> mailClients;
    std::vector<webkit::PeerAddress> peers;
};

// A peer address as contacts write it: the host before the first ':' and
// the decimal value after it as the port ("host:8080"). Without a ':' the
// whole text is the host and is also read as the port's number, so a bare
// host name gives port 0 and "10.1.2.3" gives port 10.
webkit::PeerAddress peerAddressOf(const toolkit::String& address);

// Timing and reading seams of the mail manager, for tests; the defaults are
// the product's behaviour.
struct MailManagerTiming {
    // How long the inbox must be quiet, on the arrivals' worker, before an
    // arrived file is taken as written (files a user copies into the inbox
    // may still be being written). Zero: at once.
    std::chrono::milliseconds arrivalWait{1000};
    // Reads an announced package; null: readPackage (ReceivedPackages.h).
    PackageReader reader;
    // Whole seconds of the clock the same-second rule of onInboxChanged
    // reads; null: the system clock.
    std::function<int64_t()> clock;
};

class EMailManager : public toolkit::Observer {
public:
    using Timing = MailManagerTiming;

    // Binds the mail events, reads the mail settings, observes the user's
    // preferences, starts watching the inbox and, when "twxServer" is set,
    // starts the peer server. Throws what watchInbox throws (nothing is
    // left observing or running then).
    explicit EMailManager(const toolkit::Config& collaboration, Timing timing = Timing());
    // Stops observing the preferences, stops the watcher, stops the peer
    // server, waits for the latest share job's sending thread (no time
    // limit) and frees everything.
    ~EMailManager() override;
    EMailManager(const EMailManager&) = delete;
    EMailManager& operator=(const EMailManager&) = delete;

    // Fills the MAPI flag, the default transport and the SMTP server table
    // from the configuration (table above), replacing what was there.
    void readMailSettings(const toolkit::Config& collaboration);

    // (Re)starts watching the folder P2PImportInboxDirectory names: nothing
    // when the preference is empty or names the watched folder (byte-wise);
    // otherwise the folder is made when missing or not writable, becomes the
    // inbox folder, and a new watcher replaces the old one. Throws
    // common::AdHocException when the new watcher cannot be built or
    // started; the manager has no watcher then.
    void watchInbox();

    // The watcher's change sets go to onInboxChanged (watcher thread); a
    // changed text preference to watchInbox, whose refusal is shown in the
    // product-titled box (the preferences would swallow it). After either,
    // and after any other notice, the inbox indicators are refreshed on the
    // user-interface thread.
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;

    // One change set of the watcher of folder. Each share name (".twz" or ".twx",
    // case ignored) it reports added or renamed to is an arrival (the name
    // resolved against the folder) for the inbox arrivals, unless the
    // previous change set named it and less than a second has passed since;
    // names reported modified tell the arrivals the file is still written.
    // Every change set, of any kind, becomes the previous one: its names and
    // the time now. The previous set is kept process-wide. Never waits for
    // a file.
    void onInboxChanged(const toolkit::DirectoryChanges& changes, const toolkit::String& folder);

    // A mail event of kind 1: announces its batch of ready packages at once
    // (announceReceivedPackages with the timing's reader), without waiting
    // or reading more than the package shown. Other kinds do nothing.
    void onMailEvent(wxKVXMailEvent& event);

    // The mail clients and peers of one share, in transport order: "default"
    // stands for the default transport; "http" makes each recipient's
    // address a peer (peerAddressOf); "mapi" a MAPI mail; another text the
    // SMTP mail of the first entry of that name (case ignored), or a MAPI
    // mail when no entry has it. Each mail gets the comment as body and the
    // transport's recipients. No group at all gives one interactive MAPI
    // mail to the recipient "blank" (name and address).
    ShareRecipients recipientsByTransport(const RecipientGroups& groups, const toolkit::String& comment) const;

    // Ends the latest share job (waiting for its sending thread without a
    // time limit), then makes a new job for recipientsByTransport with the
    // comment and starts it: the package is written with the additional
    // library forms and sent. Throws what ShareJob's constructor throws (no
    // active document or markup store); the manager has no job then.
    void dispatchByTransport(const RecipientGroups& groups, const toolkit::String& comment,
                             const toolkit::StringVec& additionalForms);

    // Settings and parts, as they are now.
    bool mapiUserInteraction() const { return mapiUserInteraction_; }
    const toolkit::String& defaultTransport() const { return defaultTransport_; }
    const std::vector<webkit::SmtpServerConfig>& smtpServers() const { return smtpServers_; }
    // Empty before the first successful watchInbox.
    const toolkit::String& inboxFolder() const { return inboxFolder_; }
    // Null when no watcher runs.
    toolkit::DirectoryWatcher* inboxWatcher() const { return watcher_.get(); }
    // Null without "twxServer".
    webkit::PeerRequestHandler* peerHandler() const { return peerHandler_.get(); }
    // Null before the first share.
    ShareJob* shareJob() const { return shareJob_.get(); }
    KVXMailEventHandler& mailEvents() { return *mailEvents_; }
    // The arrivals waiting to be ready, and those handed on.
    InboxArrivals& arrivals() { return *arrivals_; }

private:
    void stopWatcher();
    void startPeerServer(const toolkit::Config& collaboration);
    // Queues a refresh of the inbox indicators for the user-interface thread.
    void queueIndicatorRefresh();
    // The mail client for one transport text.
    std::unique_ptr<webkit::MailClient> mailClientFor(const toolkit::String& transport) const;
    int64_t nowSeconds() const;

    std::unique_ptr<KVXMailEventHandler> mailEvents_;
    // After the handler: its worker queues to the handler.
    std::unique_ptr<InboxArrivals> arrivals_;
    toolkit::String inboxFolder_;
    std::vector<webkit::SmtpServerConfig> smtpServers_;
    bool mapiUserInteraction_ = false;
    toolkit::String defaultTransport_{"mapi"};
    std::unique_ptr<toolkit::DirectoryWatcher> watcher_;
    std::unique_ptr<webkit::PeerRequestHandler> peerHandler_;
    std::unique_ptr<ShareJob> shareJob_;
    Timing timing_;
    bool observingPreferences_ = false;
};

// The process-wide manager the plug-in shell starts at initialisation and
// stops at unload (ShellServices' startMailManager and stopMailManager).
// Null while there is none: before the start, after the stop, or when the
// start threw. User-interface thread only.
EMailManager* mailManager();
// Builds the process-wide manager, replacing (and first deleting) one that
// exists; throws what the constructor throws, leaving none.
void startMailManager(const toolkit::Config& collaboration, EMailManager::Timing timing = EMailManager::Timing());
// Deletes the process-wide manager; nothing when there is none.
void stopMailManager();

} // namespace vantorel::markuptools
