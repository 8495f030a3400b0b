/*
 * Holds one hostrun session together: the constructor sets up the host and installs handlers that
 * route its notices and questions, loadPlugIns brings in the plug-ins, and finish closes the
 * documents and unloads them. The handlers capture the Session, so the destructor takes them out
 * again. Whether the person at the display has the session decides who answers file choices,
 * popups and close questions, and whether a shell open really happens. The output folder is made
 * at the start and removed with its object.
 */
#include "host/hostrun/Session.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Atom.h"
#include "host/Activity.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/GtkWindows.h"
#include "host/ViewerCommands.h"
#include "host/hostrun/Commands.h"
#include "host/hostrun/StagedLayout.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace hostrun {

namespace fs = std::filesystem;

// Gathers characters until a newline, then passes the line on without it. Text after the last
// newline stays in pending_.
TranscriptLineBuffer::int_type TranscriptLineBuffer::overflow(int_type c) {
    // End of file carries no character to store, and returning it would signal failure, hence
    // not_eof.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n') {
        transcript_.line(pending_);
        pending_.clear();
    } else {
        pending_ += traits_type::to_char_type(c);
    }
    return c;
}

OutputFolder::OutputFolder() {
    std::error_code error;
    std::string base = fs::temp_directory_path(error).string();
    if (error)
        base = "/tmp";
    std::vector<char> name(base.begin(), base.end());
    const std::string pattern = "/hostrun-out-XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the six X's, so it needs a writable, terminated buffer
    // instead of a string constant.
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw UsageError("cannot make the output folder below " + base);
    path_ = name.data();
}

// The error_code form keeps a failed removal from throwing out of the destructor.
OutputFolder::~OutputFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
}

// The folder that relative paths in the script start from: started in /work, "tests/a.txt" gives
// "/work/tests". Standard input or no script gives the working folder.
std::string scriptFolder(const std::string& script) {
    std::error_code error;
    if (script.empty() || script == "-")
        return fs::current_path(error).string();
    return fs::absolute(fs::path(script), error).parent_path().lexically_normal().string();
}

namespace {

// Falls back to the folder as given when it cannot be made absolute.
std::string absoluteFolder(const std::string& folder) {
    std::error_code error;
    const fs::path path = fs::absolute(folder, error);
    return error ? folder : path.lexically_normal().string();
}

host::AppConfig appConfig(const Options& options, bool windowsOn) {
    host::AppConfig config;
    config.majorVersion = options.hostVersion;
    config.inBrowser = options.inBrowser;
    config.language = options.language;
    config.viewWidth = options.viewWidth;
    config.viewHeight = options.viewHeight;
    config.windows = windowsOn;
    config.pluginsFolder =
        absoluteFolder(options.pluginsFolder.empty() ? installedPlugInsFolder(programFolder()) : options.pluginsFolder);
    return config;
}

} // namespace

bool TranscriptShellOpener::open(const std::string& target) { return openWatched(target, platform::OpenerEnded()); }

// The request is written to the transcript in either case. While the person does not have the
// session nothing is opened, yet the answer is true, so the caller goes on as if it had been.
bool TranscriptShellOpener::openWatched(const std::string& target, const platform::OpenerEnded& ended) {
    transcript_.line("shell open: " + target);
    return !session_.personHasSession() || platform::desktopOpen(target, ended);
}

// reader_ takes the path of out_ and the script of options_, so both must be declared before it in
// the class: members are built in the order of declaration.
Session::Session(Options options, Transcript& transcript)
    : options_(std::move(options)),
      transcript_(transcript),
      reader_(scriptFolder(options_.script), out_.path()),
      loaderBuffer_(transcript),
      loaderLog_(&loaderBuffer_),
      loader_(loaderLog_) {
    // Windows are on when a display is, unless the caller turned them off.
    windowsOn_ = !options_.noWindows && host::windowsStart();
    windows_ = makeWindowCommands(windowsOn_);
    // Options the host refuses count as a mistake in the call. The destructor does not run after
    // this throw, which leaves nothing behind in the host's hooks because they are installed only
    // below.
    try {
        host::avAppInitialize(appConfig(options_, windowsOn_));
    } catch (const host::Error& e) {
        throw UsageError(std::string("the host refused the options: ") + e.what());
    }
    host::activitySetListener([this](const std::string& line) { transcript_.line(line); });
    host::viewerSetFileChooser(
        [this](const host::FileRequest& request) { return fileChoices_.viewerFile(request, personHasSession()); });
    // Popups the script did not answer are the person's while they have the
    // session; before that they answer none.
    host::driver::setPopupPersonCheck([this] { return personHasSession(); });
    // The question about unsaved changes is the person's while they have
    // the session, or when the script asks for it (`close ask`); otherwise
    // a script's File > Close closes as its `close` does.
    host::viewerSetCloseAsker([this](const host::CloseQuestion& question) -> std::optional<host::CloseAnswer> {
        if (personHasSession() || scriptAsksOnClose_)
            return host::viewerAskDefaultCloseAsker(question);
        return std::nullopt;
    });
}

// finish comes first, while the handlers are still in place, so that what closing and unloading
// report still reaches the transcript.
Session::~Session() {
    finish();
    host::viewerSetCloseAsker({});
    host::driver::setPopupPersonCheck({});
    host::viewerSetFileChooser({});
    host::activitySetListener(nullptr);
}

void Session::loadPlugIns() {
    loader_.load(host::avAppPluginsFolder());
    // Each name brings its own separator, a blank for the first and a comma for the others, so two
    // plug-ins A and B print as "plug-ins loaded: A, B".
    std::string names;
    for (const host::Atom name : loader_.loaded())
        names += (names.empty() ? " " : ", ") + host::atomToString(name);
    transcript_.line("plug-ins loaded:" + (names.empty() ? std::string(" none") : names));
}

// May be called before the destructor, which calls it again. The flag is set before the work
// starts, so a call made from within a closing document returns at once.
void Session::finish() {
    if (finished_)
        return;
    finished_ = true;
    // As a viewer that quits: the documents close, with their notices,
    // before the plug-ins unload, so that each plug-in lets go of what it
    // keeps for a document while it still runs.
    for (const host::AVDoc view : host::avAppGetDocs()) {
        // Caught for each view, so that one failing close stops neither the others nor the
        // unloading. The view is checked again because closing an earlier one may have closed it.
        try {
            if (host::avDocIsOpen(view))
                host::driver::close(view);
        } catch (const std::exception& e) {
            transcript_.line(std::string("closing a view at the end failed: ") + e.what());
        }
    }
    loader_.unloadAll();
}

bool Session::unloadInProgress() const { return host::plugInUnloadInProgress(); }

// Lets the close asker put its question for this one close only. The flag is cleared on both ways
// out; left set, it would make later closes by the script ask as well.
bool Session::closeAsking(host::AVDoc view) {
    scriptAsksOnClose_ = true;
    try {
        const bool closed = host::viewerCloseView(view);
        scriptAsksOnClose_ = false;
        return closed;
    } catch (...) {
        scriptAsksOnClose_ = false;
        throw;
    }
}

// Raises an error instead of returning a null view, so that callers can use the result without a
// check.
host::AVDoc Session::activeView() const {
    const host::AVDoc view = host::avAppGetActiveDoc();
    if (!view)
        throw CommandFailure("no document is open");
    return view;
}

} // namespace hostrun
