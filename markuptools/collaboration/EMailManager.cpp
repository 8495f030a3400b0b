/*
 * Watches the inbox folder for received packages and sends shares by mail or to peers. On the
 * receiving side the directory watcher reports changes on its own thread, onInboxChanged filters
 * them and passes them to the arrivals object, and its batches come back as events that
 * onMailEvent handles on the user-interface thread. On the sending side, recipients grouped by
 * transport become mail clients and peer addresses, which one share job at a time works through. A
 * single manager exists at most, created and deleted by the start and stop functions at the end.
 */
#include "markuptools/collaboration/EMailManager.h"

#include "guikit/MessageBoxes.h"
#include "markuptools/collaboration/InboxArrivals.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/collaboration/MailEvent.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "markuptools/collaboration/ShareJob.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "toolkit/Config.h"
#include "toolkit/DirectoryWatcher.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"
#include "webkit/PeerRequestHandler.h"

#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

toolkit::Logger* managerLog() { return toolkit::Logger::get("vantorel::markuptools::EMailManager"); }

// The names and time of the watcher's previous change set, kept for the
// whole process (the same-second rule of onInboxChanged).
struct PreviousInboxChange {
    // Guards the two fields below, which are read and replaced together for each change set.
    std::mutex lock;
    std::vector<String> names;
    int64_t seconds = 0;
};

PreviousInboxChange& previousInboxChange() {
    // Created at first use and kept apart from the manager, so the memory of the last change set
    // survives a stop and restart.
    static PreviousInboxChange previous;
    return previous;
}

// Every name a change set carries, in the order of its lists.
std::vector<String> namesOf(const toolkit::DirectoryChanges& changes) {
    // Removed, modified and old names are included too, so the same-second rule also covers a name
    // that was last seen in one of those lists.
    std::vector<String> names;
    for (const toolkit::StringVec* list :
         {&changes.added, &changes.modified, &changes.removed, &changes.oldNames, &changes.newNames})
        for (uint32_t i = 0; i < list->count(); ++i)
            names.push_back((*list)[i]);
    return names;
}

// The package names of the list, resolved against the folder.
std::vector<String> packagePathsOf(const toolkit::StringVec& names, const String& folder) {
    std::vector<String> paths;
    for (uint32_t i = 0; i < names.count(); ++i)
        if (isReceivedShareName(names[i]))
            paths.push_back(toolkit::resolvePath(names[i], folder));
    return paths;
}

bool inboxNameListed(const std::vector<String>& names, const String& name) {
    for (const String& candidate : names)
        if (candidate == name)
            return true;
    return false;
}

String mailConfigText(const toolkit::Config& config, const String& key, const String& fallback = String()) {
    String value;
    // The fallback applies only when the lookup reports no value; a value that is found but empty
    // is returned as it is.
    return config.getString(key, value) ? value : fallback;
}

bool mailConfigBool(const toolkit::Config& config, const String& key, bool fallback) {
    // The value starts as the fallback because the result of the lookup is not checked.
    bool value = fallback;
    config.getBool(key, value);
    return value;
}

int mailConfigInt(const toolkit::Config& config, const String& key) {
    int value = 0;
    config.getInt(key, value);
    return value;
}

// One server entry below its key stem.
webkit::SmtpServerConfig readSmtpServer(const toolkit::Config& config, const String& stem) {
    // The stem "email/smtp0" and the leaf "/server" give the key "email/smtp0/server".
    auto key = [&stem](const char* leaf) { return stem + String(leaf); };
    webkit::SmtpServerConfig server;
    server.server = mailConfigText(config, key("/server"));
    server.port = static_cast<uint16_t>(mailConfigInt(config, key("/port")));
    server.useSSL = mailConfigBool(config, key("/useSSL"), false);
    server.useTLS = mailConfigBool(config, key("/useTLS"), false);
    server.authenticate = mailConfigBool(config, key("/authenticate"), false);
    server.username = mailConfigText(config, key("/username"));
    server.password = mailConfigText(config, key("/password"));
    server.sendername = mailConfigText(config, key("/sendername"));
    server.sendermail = mailConfigText(config, key("/sendermail"));
    // Replies go to the sender's address unless configured otherwise, so sendermail has to be read
    // before this line.
    server.replyto = mailConfigText(config, key("/replyto"), server.sendermail);
    server.name = mailConfigText(config, key("/@name"));
    server.caFile = mailConfigText(config, key("/caFile"));
    // Certificates are verified unless the configuration turns this off.
    server.verifyCertificate = mailConfigBool(config, key("/verifyCertificate"), true);
    return server;
}

void appendRecipients(webkit::MailClient& client, const std::vector<webkit::Recipient>& recipients) {
    // Each client gets its own heap copies, so the caller's list may go away afterwards.
    for (const webkit::Recipient& recipient : recipients)
        client.to.append(new webkit::Recipient(recipient));
}

// Null while no manager runs. Only startMailManager and stopMailManager change it.
EMailManager* theMailManager = nullptr;

} // namespace

webkit::PeerAddress peerAddressOf(const String& address) {
    webkit::PeerAddress peer;
    // The text is split at the first colon: for "abc:80" the colon is at 3, the host is "abc" and
    // the port text starts at 4.
    const int colon = address.find(':');
    peer.host = colon < 0 ? address : address.substring(0, unsigned(colon));
    long port = 0;
    (colon < 0 ? address : address.substring(unsigned(colon) + 1)).toLong(port);
    peer.port = static_cast<int>(port);
    return peer;
}

EMailManager::EMailManager(const toolkit::Config& collaboration, Timing timing)
    : mailEvents_(std::make_unique<KVXMailEventHandler>()), timing_(std::move(timing)) {
    // The handler is bound before the arrivals object and the watcher exist, so no event can be
    // queued that nobody receives.
    mailEvents_->Bind(KVX_MAIL_EVENT, &EMailManager::onMailEvent, this, wxID_ANY);
    InboxArrivalsOpts arrivalOpts;
    arrivalOpts.settle = timing_.arrivalWait;
    // The worker's batch becomes one event: QueueEvent is safe on any thread.
    arrivalOpts.handOff = [events = mailEvents_.get()](std::vector<String> paths) {
        events->QueueEvent(new wxKVXMailEvent(0, wxKVXMailEvent::kFileAdded, std::move(paths)));
    };
    arrivals_ = std::make_unique<InboxArrivals>(std::move(arrivalOpts));
    // The arrivals object already exists by the time watchInbox starts the watcher, whose first
    // report may use it at once.
    readMailSettings(collaboration);
    plugin::UserPreferences::instance().attach(this);
    observingPreferences_ = true;
    try {
        watchInbox();
    } catch (...) {
        // The destructor does not run: nothing may keep calling this object.
        plugin::UserPreferences::instance().detach(this);
        observingPreferences_ = false;
        throw;
    }
    // Only the presence of this entry matters here: it decides whether a peer server is started,
    // which then gets the whole configuration.
    if (String address; collaboration.getString("twxServer", address))
        startPeerServer(collaboration);
}

EMailManager::~EMailManager() {
    // Detaching first keeps a preference change from starting a new watcher during the teardown.
    // The watcher goes before the arrivals object because its reports are passed on to that
    // object.
    if (observingPreferences_)
        plugin::UserPreferences::instance().detach(this);
    stopWatcher();
    arrivals_.reset();
    peerHandler_.reset();
    // Waits for the sending thread, showing its boxes meanwhile.
    shareJob_.reset();
}

void EMailManager::readMailSettings(const toolkit::Config& collaboration) {
    mapiUserInteraction_ = mailConfigBool(collaboration, "email/mapi/userinteraction", false);
    defaultTransport_ = mailConfigText(collaboration, "email/default", "mapi");
    // The list is rebuilt from nothing. A count of 2 reads the entries email/smtp0 and
    // email/smtp1; a missing count is 0 and leaves no servers.
    smtpServers_.clear();
    const int count = mailConfigInt(collaboration, "email/smtpcount");
    for (int i = 0; i < count; ++i)
        smtpServers_.push_back(readSmtpServer(collaboration, String::format("email/smtp%d", i)));
}

void EMailManager::watchInbox() {
    const String folder = plugin::UserPreferences::p2pImportInboxDirectory().value();
    // Without a configured folder nothing changes. The same folder again keeps the running
    // watcher, so a notice about an unrelated text preference does not restart it.
    if (folder.isEmpty() || folder == inboxFolder_)
        return;
    // A folder that cannot be written to, or does not exist, is created here. The result is not
    // checked: if the folder is still unusable, starting the watcher below is what fails.
    if (toolkit::checkAccess(folder, 2) != 0)
        toolkit::makeDirectories(folder, true);
    inboxFolder_ = folder;
    stopWatcher();
    auto watcher = std::make_unique<toolkit::DirectoryWatcher>(toolkit::Path(folder));
    watcher->attach(this);
    if (!watcher->start() || !watcher->running()) {
        // The local watcher is destroyed when the exception leaves, so its link to this object is
        // cut first.
        watcher->detach(this);
        throw common::AdHocException(
            (String(toolkit::translate("Cannot start DirectoryWatcher on ")) + folder).c_str());
    }
    // Only a watcher that is really running becomes the member.
    watcher_ = std::move(watcher);
}

void EMailManager::stopWatcher() {
    // Doing nothing without a watcher lets both watchInbox and the destructor call this freely.
    if (!watcher_)
        return;
    watcher_->stop();
    watcher_->detach(this);
    watcher_.reset();
}

void EMailManager::update(toolkit::Subject* source, toolkit::EventArgs* args) {
    // One observer serves two subjects, told apart by the type of the arguments: directory changes
    // come on the watcher's thread, text preference changes from the preferences.
    if (auto* changes = dynamic_cast<toolkit::DirectoryChangedEventArgs*>(args)) {
        // The watcher's own folder, fixed for its life: the inbox folder
        // field belongs to the user-interface thread.
        if (auto* watcher = dynamic_cast<toolkit::DirectoryWatcher*>(source); watcher && changes->changes)
            onInboxChanged(*changes->changes, watcher->folder().text());
    } else if (dynamic_cast<toolkit::ChangedEventArgs<String>*>(args)) {
        // The preferences swallow what their observers throw: the user
        // learns here that the new inbox is not watched.
        try {
            watchInbox();
        } catch (const common::AdHocException& e) {
            managerLog()->error(String(e.what()), __func__, __LINE__);
            guikit::messageBoxUtf8(e.what());
        }
    }
    // The indicator is refreshed after every notification, including those that neither branch
    // handles.
    queueIndicatorRefresh();
}

void EMailManager::queueIndicatorRefresh() {
    // This can be called on the watcher's thread, so the refresh is queued and runs later on the
    // user-interface thread.
    mailEvents_->CallAfter([] { plugin::MiniEMailFrame::refreshAll(); });
}

int64_t EMailManager::nowSeconds() const {
    // Timing may supply its own clock; otherwise the system time in whole seconds is used.
    return timing_.clock ? timing_.clock() : static_cast<int64_t>(std::time(nullptr));
}

void EMailManager::onInboxChanged(const toolkit::DirectoryChanges& changes, const String& folder) {
    const int64_t now = nowSeconds();
    std::vector<String> arrived;
    {
        PreviousInboxChange& previous = previousInboxChange();
        // The lock covers only the comparison and the update of the previous set; the arrivals
        // object is called after it is released.
        std::lock_guard<std::mutex> guard(previous.lock);
        // A file can arrive by being created or by being renamed to a package name, so both lists
        // are searched.
        for (const toolkit::StringVec* list : {&changes.added, &changes.newNames})
            for (uint32_t i = 0; i < list->count(); ++i) {
                const String& name = (*list)[i];
                // A name from the previous set is skipped within the same second. If that set came
                // at second 100, the name is ignored at 100 and accepted at 101.
                if (!isReceivedShareName(name) || (inboxNameListed(previous.names, name) && now < previous.seconds + 1))
                    continue;
                arrived.push_back(toolkit::resolvePath(name, folder));
            }
        // The set is replaced, not extended: in one second, a name that was in the first set but
        // not in the second is accepted again in the third.
        previous.names = namesOf(changes);
        previous.seconds = now;
    }
    try {
        arrivals_->changed(packagePathsOf(changes.modified, folder));
        arrivals_->arrived(arrived);
    } catch (const std::exception& e) {
        // No window on this thread: the box goes to the user-interface thread.
        const std::string text = e.what();
        managerLog()->error(String("Inbox arrivals could not be noted: ") + String(text.c_str()), __func__,
                            __LINE__);
        try {
            // The text is captured by value because the exception is gone when the box is shown.
            // If even queuing fails, the log entry remains and nothing is thrown back to the
            // watcher.
            mailEvents_->CallAfter([text] { guikit::messageBoxUtf8(text); });
        } catch (...) {
        }
    }
}

void EMailManager::onMailEvent(wxKVXMailEvent& event) {
    if (event.kind() != wxKVXMailEvent::kFileAdded)
        return;
    std::vector<InboxItem> items;
    items.reserve(event.paths().size());
    for (const String& path : event.paths())
        items.emplace_back(path);
    // The whole batch is announced in one call, however many paths it holds.
    announceReceivedPackages(items, timing_.reader);
}

std::unique_ptr<webkit::MailClient> EMailManager::mailClientFor(const String& transport) const {
    // The first server whose name matches, ignoring case, is used. A transport that matches no
    // server falls through to the MAPI client, like "mapi" itself.
    if (transport != "mapi") {
        for (const webkit::SmtpServerConfig& server : smtpServers_)
            if (toolkit::compareNoCase(server.name.c_str(), transport.c_str()) == 0)
                return std::make_unique<webkit::MailClient>(server);
    }
    auto client = std::make_unique<webkit::MailClient>();
    client->mapiUserInteraction = mapiUserInteraction_;
    return client;
}

ShareRecipients EMailManager::recipientsByTransport(const RecipientGroups& groups, const String& comment) const {
    ShareRecipients share;
    for (const auto& [text, recipients] : groups) {
        // The default is resolved before the test for "http", so a configured default of "http"
        // also leads to peers. With "mapi" as default, groups under both "default" and "mapi" give
        // two separate clients.
        const String transport = text == "default" ? defaultTransport_ : text;
        if (transport == "http") {
            for (const webkit::Recipient& recipient : recipients)
                share.peers.push_back(peerAddressOf(recipient.address));
            continue;
        }
        auto client = mailClientFor(transport);
        client->body = comment;
        appendRecipients(*client, recipients);
        share.mailClients.push_back(std::move(client));
    }
    // When no group was chosen, one MAPI client is still made, with user interaction forced on
    // whatever the setting says and a placeholder recipient.
    if (groups.empty()) {
        auto client = std::make_unique<webkit::MailClient>();
        client->mapiUserInteraction = true;
        client->body = comment;
        client->to.append(new webkit::Recipient("blank", "blank"));
        share.mailClients.push_back(std::move(client));
    }
    return share;
}

void EMailManager::dispatchByTransport(const RecipientGroups& groups, const String& comment,
                                       const toolkit::StringVec& additionalForms) {
    ShareRecipients share = recipientsByTransport(groups, comment);
    // One share job at a time: the previous one has sent everything first.
    shareJob_.reset();
    // The separate reset above matters: assignment alone would build the new job before the old
    // one is destroyed.
    shareJob_ = std::make_unique<ShareJob>(std::move(share.mailClients), std::move(share.peers));
    shareJob_->setComment(comment);
    shareJob_->exportAndSend(additionalForms);
}

void EMailManager::startPeerServer(const toolkit::Config& collaboration) {
    peerHandler_ = std::make_unique<webkit::PeerRequestHandler>(collaboration);
    // A server that does not start is reported only in a box; the manager goes on with mail and
    // the inbox.
    if (!peerHandler_->running())
        guikit::messageBoxUtf8(toolkit::translate("Cannot start Server"));
}

EMailManager* mailManager() { return theMailManager; }

void startMailManager(const toolkit::Config& collaboration, EMailManager::Timing timing) {
    // The old manager is gone before the new one is built, so the two never watch the inbox
    // together. If the constructor throws, the pointer stays null.
    stopMailManager();
    theMailManager = new EMailManager(collaboration, std::move(timing));
}

void stopMailManager() {
    delete theMailManager;
    // Clearing the pointer makes a second stop harmless, since deleting null does nothing.
    theMailManager = nullptr;
}

} // namespace vantorel::markuptools
