/*
 * Talks to a separate program over loopback HTTP, with GET requests whose replies are plain text.
 * Lock, unlock, import and poll requests go through sendCommand, which puts the path behind
 * baseUrl_ and looks for "Yes" in the reply; the favourites list reads its reply itself. The
 * constructor starts a polling thread only when the configuration enables it, and pollRunning, the
 * loop of that thread, is where running_ changes and observers hear of it. stop_, with its mutex
 * and condition variable, ends the loop.
 */
#include "webkit/QmzClient.h"

#include "platform/ProcessLaunch.h"
#include "toolkit/Config.h"
#include "toolkit/FormattedText.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/Thread.h"
#include "toolkit/files/Path.h"
#include "toolkit/web/HttpRequest.h"
#include "toolkit/web/HttpResponse.h"

#include <memory>
#include <string>

namespace vantorel::qmzkit {

using toolkit::String;

const char* const QmzClient::kProductName = "Vantorel Collaboration Manager";
const char* const QmzClient::kProgramName = "Vantorel Collaboration Manager.exe";

namespace {

constexpr int kDefaultPort = 8070;

std::atomic<QmzClient*> qmzSingleton{nullptr};

int pollThreadMain(void* client) {
    static_cast<QmzClient*>(client)->pollRunning();
    return 0;
}

// A match anywhere counts, at index 0 too, hence >= 0 and not > 0.
bool holdsYes(const String& body) { return body.find("Yes") >= 0; }

// The command line of the manager's program: its path in double quotes
// (kept as it is when it begins with one), then a blank and the arguments.
std::string qmzCommandLine(const String& program, const String& arguments) {
    std::string line = program.toStdString();
    // The program's name holds blanks, so without the quotes the split in launchWith would cut the
    // path into several arguments.
    if (line.empty() || line[0] != '"')
        line = "\"" + line + "\"";
    if (!arguments.isEmpty())
        line += " " + arguments.toStdString();
    return line;
}

} // namespace

QmzClient& QmzClient::instance() {
    static QmzClient client(toolkit::Config(kProductName, String(), "CollaborationManager"));
    // Each call stores the same pointer again; existing() stays null until the first call has
    // finished the constructor.
    qmzSingleton.store(&client);
    return client;
}

QmzClient* QmzClient::existing() { return qmzSingleton.load(); }

QmzClient::QmzClient(const toolkit::Config& config, const QmzClientOpts& opts) : opts_(opts) {
    bool enabled = false;
    config.getBool("ipc/enabled", enabled);
    // When disabled, baseUrl_ stays empty and poller_ null, and with no thread polling, running()
    // stays false.
    if (!enabled)
        return;
    int port = kDefaultPort;
    config.getInt("ipc/port", port);
    toolkit::printfToString(baseUrl_, "127.0.0.1:%d", port);
    // Started last: the thread reads opts_ and baseUrl_ without a lock, so both must be final
    // before it runs.
    poller_ = new toolkit::Thread(&pollThreadMain, this);
}

QmzClient::~QmzClient() {
    stop();
    QmzClient* self = this;
    // Clears the pointer only when it names this client, so destroying a separately built one
    // leaves the process-wide client in place.
    qmzSingleton.compare_exchange_strong(self, nullptr);
}

void QmzClient::stop() {
    {
        // Without the lock, the flag and the notice could fall between the poller's test of stop_
        // and its sleep, and stop() would then wait out a whole interval.
        std::lock_guard<std::mutex> guard(stopLock_);
        stop_.store(true);
    }
    stopSignal_.notify_all();
    toolkit::deleteThread(poller_);
    poller_ = nullptr;
}

void QmzClient::waitInterval() {
    std::unique_lock<std::mutex> guard(stopLock_);
    // The predicate keeps a spurious wake-up from shortening the interval, and returns at once
    // when stop_ was set before the wait.
    stopSignal_.wait_for(guard, opts_.pollInterval, [this] { return stop_.load(); });
}

void QmzClient::pollRunning() {
    waitInterval();
    while (!stop_.load()) {
        const bool answer = sendCommand("/IsRunning");
        // stop_ is tested again because stop() may have come during the request; the change is
        // then dropped. running_ is stored before the notice, so an observer that calls running()
        // sees the new value. The answers false, true, true, false give two events: true, then
        // false.
        if (answer != running_.load() && !stop_.load()) {
            running_.store(answer);
            QmzStartStopEvent event(answer);
            notifyAll(&event);
        }
        waitInterval();
    }
}

bool QmzClient::sendCommand(const String& pathAndQuery) {
    String body;
    return httpGetText(baseUrl_ + pathAndQuery, body, opts_.http) && holdsYes(body);
}

bool QmzClient::lockForm(const String& formId) { return sendCommand("/LockForm?form=" + encodeQueryValue(formId)); }

bool QmzClient::unlockForm(const String& formId) {
    return sendCommand("/UnlockForm?form=" + encodeQueryValue(formId));
}

bool QmzClient::importFile(const String& path, const toolkit::StringVec& formIds) {
    String forms;
    for (uint32_t i = 0; i < formIds.count(); ++i) {
        if (i > 0)
            forms += ",";
        // Each id is encoded on its own and the separating commas stay bare, so a comma inside an
        // id cannot be taken for a separator: "A,1" and "B" become "A%2C1,B".
        forms += encodeQueryValue(formIds[i]);
    }
    return sendCommand("/Import?file=" + encodeQueryValue(path) + "&forms=" + forms);
}

bool QmzClient::favoriteForms(toolkit::StringVec& list) {
    String body;
    const bool answered = httpGetText(baseUrl_ + "/FavoriteForms", body, opts_.http);
    const std::string text = body.toStdString();
    // Empty pieces are kept: "a,b," adds "a", "b" and "", since the last search starts at the end
    // of the text and finds no comma. The loop ends by the break, or before its first round when
    // the text is empty.
    for (size_t start = 0; !text.empty();) {
        const size_t comma = text.find(',', start);
        list.add(String(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return answered;
}

String QmzClient::installFolder() { return toolkit::ProductInfo::registeredInstallPath(kProductName); }

bool QmzClient::launch() { return launchWith(); }

bool QmzClient::launchWith(const String& arguments) {
    const String folder = installFolder();
    if (folder.isEmpty())
        return false;
    const String program = toolkit::resolvePath(kProgramName, folder);
    const int error = platform::launchDetached(platform::splitCommandLine(qmzCommandLine(program, arguments)));
    if (error == 0)
        return true;
    errorText_ = toolkit::systemErrorText(error);
    return false;
}

bool httpGetText(const String& url, String& body, const webkit::HttpClientOpts& opts) {
    // Emptied first, so that a failure cannot leave the caller's earlier text in body.
    body = String();
    try {
        webkit::HttpRequest request("GET", url);
        std::unique_ptr<webkit::HttpResponse> response(webkit::HttpClient::get(request, opts));
        body = String(response->body(), response->bodyLength());
        return true;
    } catch (...) {
        // No connection, no reply or a URL the client refuses: no answer.
        return false;
    }
}

String encodeQueryValue(const String& value) {
    static const char* const hex = "0123456789ABCDEF";
    const std::string bytes = value.toStdString();
    std::string out;
    // The bytes are taken as unsigned, since a negative char would give a negative index into hex.
    // A blank (0x20) becomes "%20" and the byte 0xC3 becomes "%C3".
    for (const unsigned char c : bytes) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return String(out);
}

} // namespace vantorel::qmzkit
