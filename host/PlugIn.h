#pragma once
// What passes between the host and a plug-in when the plug-in is loaded.
//
// A plug-in is a module ending in ".api" that links the host dynamically and
// the static glue library (host/plugin/) statically. The glue exports the
// entry point PlugInMain, which the loader (host/PlugInLoader.h) finds by
// name; the glue keeps the extension the host gave the module and then calls
// the plug-in's own pluginHandshake, which fills in HandshakeData.
//
// The handshake of version 0x20000 names the plug-in (an atom) and gives four
// procedures, called in phases over all loaded plug-ins:
//   exportTables               publish the plug-in's named function tables;
//   importReplaceAndRegister   acquire other plug-ins' tables (every export
//                              has happened by then), replace host entries,
//                              register notifications and procedures;
//   initialise                 false: the plug-in failed and is unloaded;
//   unload                     at exit, in the reverse order of loading.
// A null procedure is a phase the plug-in has nothing to do in; a false
// answer of exportTables or importReplaceAndRegister fails the plug-in like
// a false initialise. Procedures must not let exceptions out.
//
// Thread: the user-interface thread only.

#include "host/Atom.h"
#include "host/Notify.h"

#include <cstdint>

namespace host {

constexpr std::uint32_t PlugInHandshakeVersion = 0x20000;

using PlugInPhaseProc = bool (*)();

struct HandshakeData {
    // The version of the handshake the plug-in answers with; the loader
    // refuses any other than the one it asked for.
    std::uint32_t version = 0;
    Atom extensionName;
    PlugInPhaseProc exportTables = nullptr;
    PlugInPhaseProc importReplaceAndRegister = nullptr;
    PlugInPhaseProc initialise = nullptr;
    PlugInPhaseProc unload = nullptr;
};

// The entry point every plug-in exports under PlugInMainName (from the glue).
// It answers the plug-in's answer to pluginHandshake.
using PlugInMainProc = bool (*)(std::uint32_t handshakeVersion, ExtensionId extension, HandshakeData* data);
constexpr const char* PlugInMainName = "PlugInMain";

// In a plug-in (from the glue): the extension the host gave this module; the
// owner of its notifications. Null before the handshake.
ExtensionId plugInExtension();

} // namespace host

// Written by each plug-in, called once by the glue: fills in data for the
// handshake version asked (setting data->version to the version it speaks)
// and answers whether it can be loaded.
bool pluginHandshake(std::uint32_t handshakeVersion, host::HandshakeData* data);
