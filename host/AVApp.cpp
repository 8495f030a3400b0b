/*
 * Keeps the application's configuration and a list of idle procedures driven by a tick counter,
 * not by real time. Both sit in one AppState made at first use with default settings, so queries
 * work before avAppInitialize, which overwrites it and resets tools, menus, toolbars, views and
 * function tables. The clock advances only inside avAppRunIdle: each tick serves window events if
 * view windows are installed, then runs the procedures that are due.
 */
#include "host/AVApp.h"

#include "host/AVMenuImpl.h"
#include "host/AVToolsImpl.h"
#include "host/Activity.h"
#include "host/HFTImpl.h"
#include "host/Error.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/ModuleProcsImpl.h"
#include "host/ProcList.h"
#include "host/ViewerCommands.h"
#include "host/RegistrationsImpl.h"
#include "host/ViewsImpl.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace host {

namespace {

// period is at least 1; nextDue is an absolute reading of the clock, not a countdown.
struct IdleEntry {
    AVIdleProc proc;
    void* clientData;
    std::int64_t period;
    std::int64_t nextDue;
};

// The configuration with every default filled in.
struct AppState {
    AppConfig config;
    std::int64_t clock = 0;
    ProcList<IdleEntry> idle;
};

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Asks the password database for the effective user, falling back to USER. The name found points
// into the local buffer, so it has to leave as a copied string.
std::string loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return environmentValue("USER");
}

// A prefix of /opt/v// gives /opt/v/lib/vantorel/plug-ins. A bare / survives the loop and is
// dropped when joining, so the result starts with a single slash.
std::string defaultPluginsFolder() {
    std::string prefix = environmentValue("VANTOREL_PREFIX");
    if (prefix.empty())
        prefix = "/usr/local";
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    return (prefix == "/" ? "" : prefix) + "/lib/vantorel/plug-ins";
}

AppConfig resolved(AppConfig config) {
    if (config.userName.empty())
        config.userName = loginName();
    if (config.pluginsFolder.empty())
        config.pluginsFolder = defaultPluginsFolder();
    while (config.pluginsFolder.size() > 1 && config.pluginsFolder.back() == '/')
        config.pluginsFolder.pop_back();
    return config;
}

AppState& appState() {
    static AppState* s = [] {
        auto* fresh = new AppState;  // never destroyed: plug-ins may call in at exit
        fresh->config = resolved(AppConfig{});
        return fresh;
    }();
    return *s;
}

} // namespace

void avAppInitialize(const AppConfig& config) {
    // Both checks come before any change, so a refused configuration leaves the running session as
    // it was.
    if (config.viewWidth < 1 || config.viewHeight < 1)
        raiseError(errors::BadParameter, "view size");
    if (config.majorVersion < 1)
        raiseError(errors::BadParameter, "major version");
    AppState& s = appState();
    s.config = resolved(config);
    s.clock = 0;
    s.idle.clear();
    detail::resetTools();
    detail::resetMenus();
    detail::resetToolBars();
    detail::attachViewerCommands();
    detail::resetViews();
    detail::resetHFTs();
    // Views go on screen only when asked for and a display is present.
    if (s.config.windows)
        installGtkViewWindows();
    else
        uninstallGtkViewWindows();
}

int avAppMajorVersion() { return appState().config.majorVersion; }
bool avAppInBrowser() { return appState().config.inBrowser; }
const std::string& avAppLanguage() { return appState().config.language; }

// The reference points into the live configuration: the next avAppInitialize changes the text
// behind it, so copy it to keep it longer.
const std::string& avAppIdentity(int item) {
    const AppConfig& c = appState().config;
    switch (item) {
    case IdentityName: return c.userName;
    case IdentityCorporation: return c.corporation;
    case IdentityEmail: return c.email;
    case IdentityDepartment: return c.department;
    case IdentityTitle: return c.title;
    default: raiseError(errors::BadParameter, "identity item " + std::to_string(item));
    }
}

const std::string& avAppPluginsFolder() { return appState().config.pluginsFolder; }
int avAppViewWidth() { return appState().config.viewWidth; }
int avAppViewHeight() { return appState().config.viewHeight; }
bool avAppWindowsOn() { return appState().config.windows; }

void avAppRegisterIdleProc(AVIdleProc proc, void* clientData, std::int32_t period) {
    if (!proc)
        raiseError(errors::BadParameter, "idle procedure");
    if (period < 0)
        raiseError(errors::BadParameter, "idle period");
    AppState& s = appState();
    // With the clock at 100, period 15 is first due at 115; period 0 counts as 1 and is due at
    // 101. The sum is 64-bit, so a large period does not overflow.
    const std::int64_t every = period < 1 ? 1 : period;
    s.idle.add(IdleEntry{proc, clientData, every, s.clock + every});
}

void avAppUnregisterIdleProc(AVIdleProc proc, void* clientData) {
    appState().idle.removeFirst([&](const IdleEntry& e) { return e.proc == proc && e.clientData == clientData; });
}

void avAppRunIdle(std::int64_t ticks) {
    if (ticks < 0)
        raiseError(errors::BadParameter, "idle ticks");
    AppState& s = appState();
    for (std::int64_t i = 0; i < ticks; ++i) {
        const std::int64_t now = ++s.clock;
        // Pending window events (and with them the timers and events of
        // plug-in windows) are served once a tick.
        if (gtkViewWindowsInstalled())
            windowsServeEvents();
        s.idle.runUntil([now](IdleEntry& e) {
            if (e.nextDue <= now) {
                // Set before the call, so a procedure that itself runs idle ticks is not still due
                // for this one, and because the call may unregister the entry, which is not
                // touched afterwards. Counting from now, a late entry runs once instead of
                // catching up.
                e.nextDue = now + e.period;
                e.proc(e.clientData);
            }
            return false;
        });
    }
}

std::int64_t avAppIdleClock() { return appState().clock; }

// Matches on the procedure's address, not its client data; an entry left behind could be called
// after its module is gone.
void detail::dropIdleProcsOfModule(const void* moduleBase) {
    appState().idle.removeIf([&](const IdleEntry& e) { return procInModule(e.proc, moduleBase); });
}

std::size_t detail::countIdleProcs() { return appState().idle.size(); }

// The icon, button titles and beep are ignored, so the answer is 1 even when the first title is
// empty. The report's text is built only when someone listens.
int avAlert(int, const std::string& message, const std::string&, const std::string&, const std::string&, bool) {
    if (activityListened())
        activityReport("alert " + activityText(message));
    return 1;
}

} // namespace host
