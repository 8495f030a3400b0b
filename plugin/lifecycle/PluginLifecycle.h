#pragma once
// The geo plug-in's handshake and the four phases through which the host
// drives it (host/PlugIn.h): export its function table, import the other
// parties' tables and register, initialise, unload. The order of the steps
// is the order in which the shell's parts are wired in at start and torn
// down at exit.
//
// A host inside a web browser with the preference enableWebPlugin off keeps
// the plug-in passive: every phase answers true and does nothing, and unload
// does nothing either. Without pinlore's table the import phase shows one
// box and registers nothing; initialisation still runs in full.
//
// Failure: no phase lets an exception out to the host. Initialisation never
// fails on its own account (missing support files, a missing language, a
// mail manager that cannot be made give a box and it goes on; the mail
// manager's box is captioned "Error").
// Thread: the host's user-interface thread only; the process-wide state
// below is not locked.

#include "host/Atom.h"
#include "host/HFT.h"
#include "host/PDDoc.h"
#include "host/PlugIn.h"
#include "toolkit/String.h"

#include <cstdint>
#include <string>

namespace vantorel::plugin {

inline constexpr const char* kExtensionName = "PXRW:GeoRegister";
inline constexpr const char* kProductName = "Vantorel Toolbar";
inline constexpr const char* kFamilyName = "Vantorel Suite";
inline constexpr const char* kPinloreTableName = "PXRW:PINLOREAPI:HFT";
inline constexpr const char* kFormsTableName = "Forms";
inline constexpr std::uint32_t kFormsTableVersion = 0x10002;

// Set once the web check found the plug-in disabled; never cleared.
extern bool pluginDisabled;
// Set whenever the web check found the plug-in enabled; unload does nothing
// while it is false.
extern bool pluginActive;
// pinlore's table, acquired at import: plugin/HostTables.h.
// The atom of "RovUder" (the geo tool's) and of "FeatureSelection".
extern host::Atom rovUderAtom;
extern host::Atom featureSelectionAtom;

// The folders initialisation works out: the install folder ('/'-separated,
// no trailing separator; also $CARTELLE_DATA), the common data folder (the
// exported table's selector 36) and the plug-in folder (the host's plug-ins
// folder followed by "/plotwise/").
const toolkit::String& installFolder();
const toolkit::String& commonFolder();
const std::string& pluginFolder();

// Fills the handshake data for version 0x20000 (false for any other).
bool geoHandshake(std::uint32_t version, host::HandshakeData* data);

// The web check: true when the plug-in is (now found) disabled.
bool isPluginDisabled();
bool exportHFTs();
bool importReplaceAndRegister();
bool pluginInit();
// The folders of initialisation (install, common); see above.
void setupDataFolders();
bool geoInit();
bool pluginUnload();

// Registered for the host's notification 0 (the host has started): installs
// the markup editor's page-view and annotation hooks.
void installMarkupEditorHooks(const host::Notification& notification, void* clientData);

// The user's collaboration store file, worked out once per process.
const toolkit::String& collaborationFilePath();

} // namespace vantorel::plugin
