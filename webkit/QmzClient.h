#pragma once
// The geo module's side of the collaboration manager's loopback interface:
// the manager (a separate program) answers HTTP GET requests on 127.0.0.1
// when its own configuration enables it. The client watches whether it
// runs, asks it to lock and unlock forms, hands it files to import, reads
// its favourite forms and starts its program.
//
// Failure: requests never throw; a failed request is a false answer (or an
// empty favourite list). A failed launch keeps the system's text in
// errorText.
// Threads: one polling thread per enabled client, which notifies the
// observers with QmzStartStopEvent; observers must not touch windows
// directly (post an event to the user-interface thread instead). Commands
// run on the calling thread and block it for one request, bounded by the
// client's HTTP limits. running() may be read from any thread; stop() and
// the destructor from any thread but the polling one.

#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/web/HttpClient.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantorel::toolkit {
class Config;
class Thread;
}

namespace vantorel::qmzkit {

// The manager started (running true) or stopped (false).
class QmzStartStopEvent : public toolkit::EventArgs {
public:
    explicit QmzStartStopEvent(bool running) : running(running) {}
    bool running;
};

struct QmzClientOpts {
    // Between the end of one "/IsRunning" request and the next.
    std::chrono::milliseconds pollInterval{1000};
    // Short, so that a hung manager cannot freeze the user-interface thread.
    webkit::HttpClientOpts http{2000, 5000};
};

class QmzClient : public toolkit::Subject {
public:
    // The product name under which the manager is installed and configured.
    static const char* const kProductName;
    // Its program below the install folder.
    static const char* const kProgramName;

    // The process-wide client, built on first use from the manager's
    // configuration (kProductName, file "CollaborationManager.xml").
    static QmzClient& instance();
    // The process-wide client when it was built, else null.
    static QmzClient* existing();

    // Reads "ipc/enabled" (default false) and "ipc/port" (default 8070); when
    // enabled, sets the base URL and starts the polling thread.
    explicit QmzClient(const toolkit::Config& config, const QmzClientOpts& opts = QmzClientOpts());
    // stop().
    ~QmzClient() override;

    // Tells the polling thread to end, wakes it and waits for it; idempotent.
    void stop();

    // The manager's last answer to "/IsRunning" (false at start).
    bool running() const { return running_.load(); }
    // "127.0.0.1:<port>", empty when the interface is disabled.
    const toolkit::String& baseUrl() const { return baseUrl_; }
    // The system's text for the last failed launch; empty until one fails.
    const toolkit::String& errorText() const { return errorText_; }
    // Whether a polling thread was started.
    bool polling() const { return poller_ != nullptr; }

    // "/LockForm?form=<id>" and "/UnlockForm?form=<id>"; true when the reply
    // holds "Yes".
    bool lockForm(const toolkit::String& formId);
    bool unlockForm(const toolkit::String& formId);
    // "/Import?file=<path>&forms=<id>,<id>..."; true when the reply holds "Yes".
    bool importFile(const toolkit::String& path, const toolkit::StringVec& formIds);
    // "/FavoriteForms": the reply cut at every ',' is appended to list (an
    // empty reply adds nothing); false when the request failed.
    bool favoriteForms(toolkit::StringVec& list);

    // The manager's registered install folder with a trailing separator;
    // empty when it is not installed.
    static toolkit::String installFolder();
    // launchWith without arguments.
    bool launch();
    // Starts kProgramName below installFolder() detached, with the arguments
    // (a command text, split at blanks outside double quotes). False when
    // not installed (errorText unchanged) or when the start failed
    // (errorText: the system's text for its errno).
    bool launchWith(const toolkit::String& arguments = toolkit::String());

    // GET of baseUrl + pathAndQuery; true when it succeeded and its body
    // holds "Yes". The query's values must be encoded (encodeQueryValue).
    bool sendCommand(const toolkit::String& pathAndQuery);

    // The polling thread's loop: waits one interval, then asks "/IsRunning"
    // and notifies on every change until stop() is called.
    void pollRunning();

private:
    void waitInterval();

    QmzClientOpts opts_;
    toolkit::String baseUrl_;
    toolkit::String errorText_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    toolkit::Thread* poller_ = nullptr;
};

// One blocking GET of the URL (a scheme is optional); true and the reply's
// body in body whatever its status; false and body emptied when no reply
// came.
bool httpGetText(const toolkit::String& url, toolkit::String& body,
                 const webkit::HttpClientOpts& opts = QmzClientOpts().http);

// The text for a query value: every byte but ASCII letters, digits and
// "-._~" becomes '%' and two upper-case hexadecimal digits.
toolkit::String encodeQueryValue(const toolkit::String& value);

} // namespace vantorel::qmzkit
