#pragma once
// One hostrun session: the options, the output folder ($OUT, removed at the
// end), the script reader, the host application started with the session's
// configuration, the host's activity and the plug-ins' desktop opens
// (platform/ShellOpen.h) printed into the transcript, the script's answers
// to file dialogs (FileChoices), the question about unsaved changes before
// a close (host/ViewerCommands.h) put to the person only while they have
// the session or a script's `close ask` runs, the
// plug-ins loaded and, at the end, the documents closed (without that
// question) and the plug-ins unloaded, and the window commands.
//
// Failure: the constructor raises UsageError when the output folder cannot
// be made or the host refuses the configuration. Plug-ins that fail to load
// are printed, never raised. Thread: the user-interface thread only.

#include "host/AVTypes.h"
#include "host/PlugInLoader.h"
#include "host/hostrun/FileChoices.h"
#include "host/hostrun/Options.h"
#include "host/hostrun/ScriptReader.h"
#include "host/hostrun/Transcript.h"
#include "host/hostrun/WindowCommands.h"
#include "platform/ShellOpen.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace hostrun {

// Hands whole lines written to it to the transcript (the loader's log).
class TranscriptLineBuffer : public std::streambuf {
public:
    explicit TranscriptLineBuffer(Transcript& transcript) : transcript_(transcript) {}

protected:
    int_type overflow(int_type c) override;

private:
    Transcript& transcript_;
    std::string pending_;
};

// A fresh private folder, removed with its contents when the object goes.
class OutputFolder {
public:
    OutputFolder();  // raises UsageError when none can be made
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class Session;

// Prints what the plug-ins open through the desktop ("shell open: TARGET").
// While a script runs, nothing is started and the open counts as done;
// while a person has the session (interact), the desktop opens it too, and
// the plug-in learns how its opener ended.
class TranscriptShellOpener : public platform::ShellOpener {
public:
    TranscriptShellOpener(Transcript& transcript, const Session& session)
        : transcript_(transcript), session_(session) {}
    bool open(const std::string& target) override;
    bool openWatched(const std::string& target, const platform::OpenerEnded& ended) override;

private:
    Transcript& transcript_;
    const Session& session_;
};

class Session {
public:
    Session(Options options, Transcript& transcript);
    ~Session();  // unloads the plug-ins (when finish did not), stops listening
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads the plug-ins of the session's folder (printed into the transcript).
    void loadPlugIns();
    // Closes the documents still open, then unloads the plug-ins in reverse
    // order (both printed into the transcript).
    void finish();

    const Options& options() const { return options_; }
    const ScriptReader& reader() const { return reader_; }
    Transcript& transcript() { return transcript_; }
    WindowCommands& windows() { return *windows_; }
    // The answers queued for the plug-ins' file dialogs.
    FileChoices& fileChoices() { return fileChoices_; }
    bool windowsOn() const { return windowsOn_; }
    // A person has the session (the interact command runs).
    bool personHasSession() const { return windows_ && windows_->interacting(); }

    // Whether a plug-in is being unloaded now: no command may run then,
    // since unloading may serve the loop that runs the script.
    bool unloadInProgress() const;

    // The active view; raises CommandFailure when no document is open.
    host::AVDoc activeView() const;

    // Closes the view as a person's close does (host::viewerCloseView),
    // the question about unsaved changes put to the viewer's box even
    // while the script runs; answers whether it closed.
    bool closeAsking(host::AVDoc view);

private:
    Options options_;
    Transcript& transcript_;
    // Installed for the whole session, plug-ins' unloading included.
    TranscriptShellOpener shellOpener_{transcript_, *this};
    platform::ScopedShellOpener shellOpenerScope_{shellOpener_};
    // The script's answerer of file dialogs, installed for the whole
    // session too: it outlives the plug-ins that ask it.
    FileChoices fileChoices_{transcript_};
    platform::ScopedAnswerer fileChoicesScope_{fileChoices_};
    OutputFolder out_;
    ScriptReader reader_;
    bool windowsOn_ = false;
    // While `close ask` runs: the script wants the question asked.
    bool scriptAsksOnClose_ = false;
    std::unique_ptr<WindowCommands> windows_;
    TranscriptLineBuffer loaderBuffer_;
    std::ostream loaderLog_;
    host::PlugInLoader loader_;
    bool finished_ = false;
};

// The folder of the script ("-" or none: the working folder), absolute.
std::string scriptFolder(const std::string& script);

} // namespace hostrun
