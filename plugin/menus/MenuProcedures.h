#pragma once
// The procedures the host calls for the plug-in's menu items and tool
// buttons. The map viewing tools and the dialogs they start live in tool
// libraries above this one: each procedure calls its slot of the shell's
// service table (plugin/ShellServices.h), so an empty slot runs nothing and
// answers false. Client data is never used.
// These are the bodies: the host is handed each one guarded (guarded<body>,
// libacro/HostCallGuard.h), so that what a body throws is logged and
// the host gets "not enabled", "not marked" or nothing run instead.
// Thread: the user-interface thread (the host calls them there).

namespace vantorel::libacro::procs {

void geoToolExecute(void*);
bool geoToolEnabled(void*);
bool geoToolMarked(void*);
void openGeoLocator(void*);
bool geoLocatorMarked(void*);
void identifyExecute(void*);
bool identifyEnabled(void*);
bool identifyMarked(void*);
void mapframeManagerExecute(void*);
bool mapframeManagerEnabled(void*);
void measureLength(void*);
void measureArea(void*);
bool measureMarked(void*);
bool measureLengthMarked(void*);
bool measureAreaMarked(void*);
// The GeoLocator, Identify and GeoMeasure buttons: each opens its tool as
// the menu item does, or, pressed again while marked, closes it (its
// service's close slot), as a toggle does.
void geoLocatorButton(void*);
void identifyButton(void*);
void measureButton(void*);
void gpsTrackExecute(void*);
bool gpsEnabled(void*);
bool gpsMarked(void*);
void toggleGpsFlag(void*);
void preferencesDialog(void*);
void propertiesDialog(void*);
// Enabled while the host has an active document.
bool hasActiveDocument(void*);
void aboutBox(void*);
// The help books: the toolbar's book at its contents, and its web book.
void openToolbarHelp(void*);
void openToolbarWebHelp(void*);

} // namespace vantorel::libacro::procs
