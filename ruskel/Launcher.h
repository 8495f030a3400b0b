#pragma once
// The package launcher: unpacks a received collaboration package (.twz)
// into a working folder below the user's local application data, writes the
// package manifest beside it and opens the package's map PDF through the
// desktop. A package unpacked before is opened from its old working folder.
//
// Reporting: logInfo and logWarning write the root logger only; logError and
// logCritical write it and then show a message box through the platform's
// dialog seam (one box each, waited for).
// Failure: every function reports through the message functions and
// answers false; nothing throws. Threads: the launcher is single-threaded.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::toolkit {
class Config;
}

namespace vantorel::ruskel {

// The process command line; argument 0 is the program, argument 1 the
// package path. Made once by init, released by the caller's reference.
class CmdLine1 : public toolkit::RefCounted {
public:
    // Makes the singleton from main's arguments (replacing one made before).
    static CmdLine1* init(int argc, const char* const* argv);
    // The singleton with a reference added for the caller; null before init.
    static CmdLine1* instance();

    const toolkit::StringVec& arguments() const { return arguments_; }
    unsigned count() const { return arguments_.count(); }
    // The arguments joined by single spaces.
    toolkit::String text() const;

protected:
    void destroy() override { delete this; }

private:
    toolkit::StringVec arguments_;
};

// The launcher's configuration ("Vantorel Suite", file "ruskel.xml"), read
// once on first use.
const toolkit::Config& launcherConfig();

void logInfo(const toolkit::String& text);
void logWarning(const toolkit::String& text);
void logError(const toolkit::String& text);
void logCritical(const toolkit::String& text);

// The translation of a message through the current text domain.
toolkit::String translated(const char* text);

// Binds the message catalogue from the configuration ("gettext/directory",
// "gettext/locale", "gettext/domain"). The C library's locale becomes
// "de_DE.UTF-8" when the language is German, else "C.UTF-8"; the catalogues
// are chosen through LANGUAGE (the locale text, ll_CC, ll). False, after
// "Failed to set locale.", when no locale could be set.
bool bindMessageCatalog();

// The locale text of the user's default locale from the environment
// (LC_ALL, LC_MESSAGES, LANG), as language "-" country: "de_DE.UTF-8" gives
// "de-DE"; "C", "POSIX" or nothing give "en-US".
toolkit::String defaultLocaleText();

// "<local application data>/Vantorel Technologies/Vantorel Suite/", or the
// empty text when the system gives no local application-data folder.
toolkit::String workingRoot();

// The launcher's exit statuses: the run ended without an error message, or
// with one (the messages say why).
constexpr int kLauncherSucceeded = 0;
constexpr int kLauncherFailed = 1;

// What findUnpackedPackage found.
struct UnpackedPackage {
    bool found = false;
    toolkit::String pdf;  // may be empty: the package had no map
};

// The working folder directly below root whose valid manifest names
// archive: the same file by its canonical path (links, "." and ".."
// resolved), however either was spelt (folders visited in name order; the
// first one wins).
UnpackedPackage findUnpackedPackage(const toolkit::String& root, const toolkit::String& archive);

// Unpacks archive into folder (an existing empty folder ending with '/'),
// writes its manifest (naming the archive by its canonical path) and opens
// its map. On every failure the folder is removed with its contents after
// the message. True when the map opened.
bool unpackPackage(const toolkit::String& archive, const toolkit::String& folder);

// Opens the path through the desktop and waits for the opener: false, after
// an error message, when it could not be started or ended unsuccessfully.
bool openWithShell(const toolkit::String& path);

// The main course for one package; the process exit status:
// kLauncherFailed when the run ended with an error message (no package
// named, a missing, unreadable or refused package, no map, the map not
// opened), else kLauncherSucceeded. A package refused by its directory
// alone (listingRefusal) is refused before the working root or folder is
// made.
int runLauncher(int argc, const char* const* argv);

} // namespace vantorel::ruskel
