/*
 * Opens the map of a package given on the command line. A run sets up logging, arguments and
 * messages, then looks below the working root for a folder whose manifest names the same package;
 * if there is one its map is opened again, otherwise the package is unpacked into a new folder,
 * described by a manifest and then opened. Failures are logged and shown in a box, and the folder
 * of a failed unpacking is removed so that no later run finds it. The command line, the
 * configuration and the opener are shared by the whole process.
 */
#include "ruskel/Launcher.h"

#include "platform/ShellOpen.h"
#include "platform/SpecialFolders.h"
#include "platform/dialogs/Dialogs.h"
#include "ruskel/PackageEntries.h"
#include "ruskel/WaitingOpener.h"
#include "toolkit/Config.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "twx/PackageManifest.h"
#include "twx/TwxArchive.h"

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantorel::ruskel {

using toolkit::String;

namespace {

const char* const kTitle = "Vantorel Collaboration Launcher";
const char* const kNoMap = "No map was found to open. Use Vantorel Toolbar or Vantorel Collaboration Manager "
                           "to import the file manually.";
const char* const kDefaultDomain = "plotwise";

// The current command line, null until CmdLine1::init; it holds one reference of its own, apart
// from those handed to callers.
CmdLine1* commandLine = nullptr;

// The folder of the running program, from /proc/self/exe.
String ruskelProgramFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the text is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return String();
    return toolkit::Path(String(std::string(buffer, size_t(length)))).directory();
}

// The opener of the map: the viewer beside the launcher when it runs from an
// installed layout, else the desktop's.
WaitingOpener& desktopOpener() {
    // One object for the process: the opener that runLauncher installs is the one whose status
    // openWithShell reports after a failure.
    static WaitingOpener opener(stagedViewerBeside(ruskelProgramFolder().toStdString()));
    return opener;
}

void ruskelShowBox(const String& text) {
    platform::MessageBoxRequest request;
    request.caption = translated(kTitle).toStdString();
    request.text = text.toStdString();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Error;
    platform::showMessageBox(request);
}

String ruskelConfigValue(const char* key) {
    String value;
    launcherConfig().getString(key, value);
    return value;
}

// LANGUAGE for a locale text "ll-CC": the text itself, "ll_CC", "ll".
std::string ruskelLanguageList(const std::string& locale) {
    // "de-DE" gives "de-DE:de_DE:de"; a text without a dash, such as "de", stays as it is. Only
    // the first dash is replaced.
    std::string list = locale;
    std::string underscored = locale;
    const size_t dash = underscored.find('-');
    if (dash != std::string::npos) {
        underscored[dash] = '_';
        list += ":" + underscored + ":" + locale.substr(0, dash);
    }
    return list;
}

// A text beginning with "de", "de-AT" too, tries the German locale; other texts, and German where
// that locale is not installed, get C.UTF-8. False only when that cannot be set either.
bool ruskelSetProcessLocale(const std::string& locale) {
    const bool german = locale.compare(0, 2, "de") == 0;
    if (german && std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    return std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
}

void ruskelRemoveFolder(const String& folder) { toolkit::removeDirectoryTree(folder, true); }

// Reports the message, removes the new working folder, answers false.
bool ruskelFailUnpack(const char* message, const String& folder) {
    logError(translated(message));
    ruskelRemoveFolder(folder);
    return false;
}

// The package could not be unpacked: the failure, then the refusal naming
// the package, the entry and the cause.
void ruskelReportUnzipRefusal(const toolkit::ZipRefusal& refusal) {
    logError(translated("Failed to unzip archive.") + "\n" + refusal.text());
}

struct ruskelPackageFiles {
    std::string pdf, kml, twx;
    // Counts each PDF that is no attachment, while pdf keeps the first, so that the caller can
    // tell one map from several.
    int pdfCount = 0;
};

// The two lists run in parallel: files[i] is the extracted file of the entry names[i]. The
// extension is compared in lower case, so "MAP.PDF" counts. With a.pdf, b.pdf, x.twx and y.twx the
// result is a.pdf, a pdfCount of 2 and y.twx: the first PDF is kept, but the last store.
ruskelPackageFiles ruskelClassify(const std::vector<std::string>& files, const std::vector<std::string>& names) {
    ruskelPackageFiles found;
    for (size_t i = 0; i < files.size(); ++i) {
        if (isAttachmentEntry(names[i]))
            continue;
        const String extension = toolkit::Path(String(files[i])).extension().toLower();
        if (extension == "pdf") {
            if (found.pdfCount++ == 0)
                found.pdf = files[i];
        } else if (extension == "kml") {
            found.kml = files[i];
        } else if (extension == "twx") {
            found.twx = files[i];
        }
    }
    return found;
}

// The path with links, "." and ".." resolved, so that every spelling of a
// package (relative, absolute, through a link) names it alike; the path as
// given when it cannot be resolved (it does not exist).
String ruskelCanonicalPath(const String& path) {
    // With a null buffer realpath allocates the result, which is freed below once copied.
    char* resolved = path.isEmpty() ? nullptr : realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    const String canonical(resolved);
    std::free(resolved);
    return canonical;
}

struct ruskelSearch {
    String archive;  // canonical
    UnpackedPackage result;
};

// Gets a ruskelSearch as userData. Answers true for an entry that has no valid manifest or belongs
// to another package, and false once the sought package is found and the result filled in.
bool ruskelVisitFolder(void* userData, const String& dir, const String& name) {
    auto* search = static_cast<ruskelSearch*>(userData);
    twx::PackageManifest manifest;
    String folder = dir + name;
    if (!folder.isEmpty() && !folder.endsWith("/"))
        folder += "/";
    twx::readPackageManifest(manifest, folder + twx::manifestFileName());
    // Both sides are canonical, so a manifest that names the package through a link still matches.
    if (!manifest.valid || ruskelCanonicalPath(manifest.archive) != search->archive)
        return true;
    search->result.found = true;
    // May be empty; ruskelOpenUnpacked refuses that.
    search->result.pdf = manifest.pdf;
    return false;
}

} // namespace

// Replaces the previous command line, giving up only the singleton's reference to it. The returned
// pointer carries a further reference for the caller, who must release it.
CmdLine1* CmdLine1::init(int argc, const char* const* argv) {
    auto* made = new CmdLine1;
    for (int i = 0; i < argc; ++i)
        made->arguments_.add(String(argv[i]));
    if (commandLine)
        commandLine->release();
    commandLine = made;  // the singleton's own reference
    return instance();
}

// Adds a reference for the caller, who releases it; null before init has run.
CmdLine1* CmdLine1::instance() {
    if (commandLine)
        commandLine->addRef();
    return commandLine;
}

// Arguments are joined without quotes, so the single argument "a b" and the pair "a", "b" read
// alike in the log.
String CmdLine1::text() const {
    String joined;
    for (unsigned i = 0; i < arguments_.count(); ++i) {
        if (i > 0)
            joined += " ";
        joined += arguments_[i];
    }
    return joined;
}

// Built on the first call and shared from then on, by the logging setup and the message catalog
// alike.
const toolkit::Config& launcherConfig() {
    static const toolkit::Config config("Vantorel Suite", String(), "ruskel");
    return config;
}

// Information and warnings go to the log alone; logError and logCritical below also show a box.
void logInfo(const String& text) { toolkit::Logger::root()->info(text, String(), 0); }
void logWarning(const String& text) { toolkit::Logger::root()->warning(text, String(), 0); }

void logError(const String& text) {
    toolkit::Logger::root()->error(text, String(), 0);
    ruskelShowBox(text);
}

void logCritical(const String& text) {
    toolkit::Logger::root()->critical(text, String(), 0);
    ruskelShowBox(text);
}

// gettext answers the text itself when no catalog is bound yet or it has no translation.
String translated(const char* text) { return String(gettext(text)); }

// The first variable that is not empty decides. "de_DE.UTF-8" is cut at the dot to "de_DE" and
// becomes "de-DE"; "C.UTF-8" is cut to "C" and gives "en-US", as does a bare "de", which has no
// underscore.
String defaultLocaleText() {
    std::string value;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = platform::environmentValue(name);
        if (!value.empty())
            break;
    }
    value = value.substr(0, value.find_first_of(".@"));
    const size_t underscore = value.find('_');
    if (value.size() < 2 || value == "C" || value == "POSIX" || underscore == std::string::npos)
        return "en-US";
    return String(value.substr(0, underscore) + "-" + value.substr(underscore + 1));
}

// Configured values come first, then the defaults: the locale folder beside the program, the
// environment's locale, the default domain. False stops the run in ruskelPrepare; a missing
// catalog only earns a warning, since gettext can still answer with the untranslated text.
bool bindMessageCatalog() {
    String directory = ruskelConfigValue("gettext/directory");
    if (directory.isEmpty())
        directory = ruskelProgramFolder() + "locale";
    String locale = ruskelConfigValue("gettext/locale");
    if (locale.isEmpty())
        locale = defaultLocaleText();
    String domain = ruskelConfigValue("gettext/domain");
    if (domain.isEmpty())
        domain = kDefaultDomain;
    // For "de-DE" and the default domain this is de-DE/LC_MESSAGES/plotwise.mo below the
    // directory; gettext reaches that dashed folder through the first entry of LANGUAGE.
    const String catalog = toolkit::resolvePath(locale + "/LC_MESSAGES/" + domain + ".mo",
                                                toolkit::Path::join(directory, String()).text());
    if (toolkit::checkAccess(catalog, 0) != 0)
        logWarning(String::format("Catalog: %s does not exist.", catalog.c_str()));
    if (locale.isEmpty() || directory.isEmpty() || domain.isEmpty() ||
        setenv("LANGUAGE", ruskelLanguageList(locale.toStdString()).c_str(), 1) != 0 ||
        !ruskelSetProcessLocale(locale.toStdString())) {
        logError("Failed to set locale.");
        return false;
    }
    bindtextdomain(domain.c_str(), directory.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    textdomain(domain.c_str());
    return true;
}

// The result ends in a slash and is empty when there is no base folder. The folder need not exist
// yet; runLauncher makes it before unpacking.
String workingRoot() {
    const std::string base = platform::specialFolderPath(platform::SpecialFolder::LocalAppData);
    if (base.empty())
        return String();
    return String(platform::pathBelow(platform::pathBelow(base, "Vantorel Technologies"), "Vantorel Suite") + "/");
}

UnpackedPackage findUnpackedPackage(const String& root, const String& archive) {
    ruskelSearch search{ruskelCanonicalPath(archive), {}};
    toolkit::collectEntries(root, ruskelVisitFolder, &search);
    return search.result;
}

// Takes over the folder, which must be new: a failure removes it with all it holds, while success
// leaves it for findUnpackedPackage to find on the next run. Attachments are extracted too but
// take no part in the choice of the map.
bool unpackPackage(const String& archive, const String& folder) {
    std::vector<std::string> files, names;
    if (const toolkit::ZipRefusal refusal = extractAllEntries(archive, folder, files, names)) {
        ruskelReportUnzipRefusal(refusal);
        ruskelRemoveFolder(folder);
        return false;
    }
    ruskelPackageFiles found = ruskelClassify(files, names);
    if (found.pdfCount > 1) {
        // With several candidates none is picked: the emptied path ends the run at the check for a
        // map below, unless an earlier check refuses the package first.
        found.pdf.clear();
        logError(translated("Multiple non-attachement PDF documents found."));
    }
    if (found.twx.empty())
        return ruskelFailUnpack("Not a valid Vantorel Collaboration file.", folder);
    // The viewer reads the store whole when the map opens: one past the
    // bound a package's store may have is refused here, as its import is.
    struct stat store {};
    // A store of exactly kMaxStoreSize bytes is still accepted.
    if (::stat(found.twx.c_str(), &store) == 0 && uint64_t(store.st_size) > twx::ZipTwxArchive::kMaxStoreSize) {
        logError(String::format("%s\n%s: %llu bytes, more than the %llu a store may hold",
                                translated("Not a valid Vantorel Collaboration file.").c_str(), found.twx.c_str(),
                                (unsigned long long)store.st_size,
                                (unsigned long long)twx::ZipTwxArchive::kMaxStoreSize));
        ruskelRemoveFolder(folder);
        return false;
    }
    // The canonical archive path is what findUnpackedPackage compares later, however the package
    // is spelled then.
    if (!twx::writePackageManifest(folder, ruskelCanonicalPath(archive), String(found.pdf), String(found.kml),
                                   String(found.twx)))
        return ruskelFailUnpack("Failed to create archive manifest.", folder);
    if (found.pdf.empty())
        return ruskelFailUnpack(kNoMap, folder);
    // openWithShell has already reported the program and its status; this adds the general failure
    // and removes the folder, so that the next run unpacks again.
    if (!openWithShell(String(found.pdf)))
        return ruskelFailUnpack("Failed to open PDF.", folder);
    return true;
}

// Goes through the opener installed by runLauncher; its status is read right after the attempt it
// belongs to.
bool openWithShell(const String& path) {
    logInfo(String::format("Shell: %s.", path.c_str()));
    if (platform::shellOpen(path.toStdString()))
        return true;
    logError(String::format("The desktop could not open %s (%s status %d)", path.c_str(),
                            desktopOpener().programName().c_str(), desktopOpener().lastStatus()));
    return false;
}

namespace {

// Steps before the working folder: logging, arguments, messages. The
// package path, or the empty text when the run stops here.
String ruskelPrepare(int argc, const char* const* argv) {
    // Logging comes first because the steps after it write to the log. The catalog is bound last,
    // so the refusals before it are shown untranslated.
    toolkit::LogManager::configure(launcherConfig());
    CmdLine1* line = CmdLine1::init(argc, argv);
    // Argument 0 is the program, so a package path needs a count of 2; further arguments are
    // logged but not used.
    const String archive = line->count() >= 2 ? line->arguments()[1] : String();
    logInfo(String::format("Command line: %s.", line->text().c_str()));
    const unsigned count = line->count();
    // The path and the count were copied before this, so nothing reads the line after its release.
    line->release();
    if (count < 2) {
        logCritical("usage: ruskel <archive path>\n<archive path> is the path to the .twz file to process");
        return String();
    }
    if (toolkit::checkAccess(archive, 0) != 0) {
        logCritical(String::format("File: %s does not exist.", archive.c_str()));
        return String();
    }
    return bindMessageCatalog() ? archive : String();
}

// True when the map opened.
bool ruskelOpenUnpacked(const UnpackedPackage& unpacked) {
    // Unlike a failed unpacking, a failure here leaves the folder and its manifest in place.
    if (unpacked.pdf.isEmpty()) {
        logError(translated(kNoMap));
        return false;
    }
    if (!openWithShell(unpacked.pdf)) {
        logError(translated("Failed to open PDF."));
        return false;
    }
    return true;
}

} // namespace

int runLauncher(int argc, const char* const* argv) {
    // Declared first, so that the opener is in force until the run returns.
    const platform::ScopedShellOpener opening(desktopOpener());
    const String archive = ruskelPrepare(argc, argv);
    // ruskelPrepare has already reported the reason.
    if (archive.isEmpty())
        return kLauncherFailed;
    const String root = workingRoot();
    if (root.isEmpty()) {
        logError("No local application-data folder: set HOME or XDG_DATA_HOME.");
        return kLauncherFailed;
    }
    const UnpackedPackage unpacked = findUnpackedPackage(root, archive);
    // A folder from an earlier run is opened as it is, without extracting the package again.
    if (unpacked.found)
        return ruskelOpenUnpacked(unpacked) ? kLauncherSucceeded : kLauncherFailed;
    // What the package's directory alone tells against it (a bound, a link)
    // refuses it before any folder is made: nothing to write, nothing to
    // remove again.
    if (const toolkit::ZipRefusal refusal = listingRefusal(archive)) {
        ruskelReportUnzipRefusal(refusal);
        return kLauncherFailed;
    }
    // The search above can run before the root exists; the root is made only now that a package is
    // to be unpacked.
    toolkit::makeDirectories(root, true);
    const String folder = toolkit::makeTempFolder(root);
    if (folder.isEmpty()) {
        logError(String::format("Failed to create a working folder below %s", root.c_str()));
        return kLauncherFailed;
    }
    return unpackPackage(archive, folder) ? kLauncherSucceeded : kLauncherFailed;
}

} // namespace vantorel::ruskel
