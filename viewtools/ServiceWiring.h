#pragma once
// The map viewing tools' part of the shell's service table
// (plugin/ShellServices.h): the geo tool, the locate window, Identify, the
// map-frame manager, the bearing display, the measure mode, the GeoInfo
// menu and GPS tracking. The geo module's wiring calls it; so do the tests
// of the viewing tools, which need no library above this one.
//
// The rubber band's points (drawPointList) are set to the measure mode's
// alone; the georegistration tools' wiring, which runs later, widens them to
// the polygon tool's too (measureDrawPoints serves it).
//
// Thread: the host's user-interface thread, before any slot is called.
// Failure: none; it only assigns slots, overwriting what they held.

namespace vantorel::plugin {
struct ShellServices;
}

namespace vantorel::viewtools {

void wireShellServices(plugin::ShellServices& services);

// The measure mode's last vertex and rubber-band end (16.16 page values)
// while it is on and has a vertex; false, with the values untouched,
// otherwise.
bool measureDrawPoints(int& lastH, int& lastV, int& movingH, int& movingV);

} // namespace vantorel::viewtools
