#pragma once
// The viewer application: its configuration (version, browser, language,
// the user's identity, the plug-ins folder, the view size, windows on or
// off) and the idle procedures run on a virtual clock.
//
// Everything here belongs to the user-interface thread: nothing is locked.
// avAppInitialize starts the application afresh: it replaces the
// configuration and forgets every idle procedure, tool, page-view and
// drawing procedure, window registration, selection and progress record
// (host/AVTools.h), makes the standard menubar afresh (host/AVMenu.h),
// forgets every toolbar (host/AVToolbar.h), closes every document view
// without notifications (host/AVDoc.h), and removes every function-table
// server (host/HFT.h), so that each session, and each test, starts clean.
// Queries made before any avAppInitialize answer the defaults of AppConfig.

#include <cstdint>
#include <string>

namespace host {

struct AppConfig {
    int majorVersion = 11;
    bool inBrowser = false;
    // The user-interface language as an RFC 1766 tag ("en-US", "de-DE");
    // empty: the application answers no language.
    std::string language;
    // The user's identity. An empty name stands for the login name.
    std::string userName;
    std::string corporation;
    std::string email;
    std::string department;
    std::string title;
    // The folder plug-ins are loaded from. Empty stands for
    // "<prefix>/lib/vantorel/plug-ins", where <prefix> is $VANTOREL_PREFIX,
    // else "/usr/local" (the installation prefix the platform layer uses;
    // the host does not link that layer).
    std::string pluginsFolder;
    // The size in pixels of a new document view's page view.
    int viewWidth = 800;
    int viewHeight = 600;
    // Whether views get windows on screen: GTK windows when a display is
    // present (host/GtkViewWindows.h), recorded state only otherwise.
    bool windows = false;
};

// Starts the application with a configuration, as described above. Raises
// errors::BadParameter for a view size below 1 × 1 or a major version below 1.
void avAppInitialize(const AppConfig& config);

int avAppMajorVersion();
bool avAppInBrowser();
// The user-interface language; empty when the application answers none.
const std::string& avAppLanguage();

// The user's identity items by number: 1 name, 2 corporation, 3 e-mail,
// 4 department, 5 title. An item never set answers the empty text. Raises
// errors::BadParameter for another number.
enum IdentityItem { IdentityName = 1, IdentityCorporation, IdentityEmail, IdentityDepartment, IdentityTitle };
const std::string& avAppIdentity(int item);

// The plug-ins folder, without trailing '/'.
const std::string& avAppPluginsFolder();
int avAppViewWidth();
int avAppViewHeight();
bool avAppWindowsOn();

// Idle procedures. A procedure registered with period p (in ticks of 1/60 s)
// when the virtual clock reads t runs at ticks t + p, t + 2p, ...: a
// procedure of period 15 registered at the start runs at ticks 15, 30 and
// 45. Periods 0 and 1 both mean every tick; a negative period raises
// errors::BadParameter. Procedures due at one tick run in registration
// order.
using AVIdleProc = void (*)(void* clientData);
void avAppRegisterIdleProc(AVIdleProc proc, void* clientData, std::int32_t period);
// Unregisters the first registration of that procedure with that client
// data; an unknown pair does nothing. Safe from inside an idle procedure: a
// procedure unregistered during a tick does not run later in that tick.
void avAppUnregisterIdleProc(AVIdleProc proc, void* clientData);

// Advances the virtual clock by that many ticks, running the procedures due
// at each tick. Raises errors::BadParameter for a negative count.
void avAppRunIdle(std::int64_t ticks);
// The virtual clock: ticks run since avAppInitialize.
std::int64_t avAppIdleClock();

// An alert box over the viewer: an icon type (0 stop, 1 caution, 2 note,
// 3 question), the message and up to three button titles (an empty title:
// no such button), with a beep when asked. Nobody answers it here: it is
// reported ("alert <message>", host/Activity.h) and answers 1, the first
// button, as a person pressing Return would.
int avAlert(int iconType, const std::string& message, const std::string& button1, const std::string& button2,
            const std::string& button3, bool beep);

} // namespace host
