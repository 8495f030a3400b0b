#pragma once
// The georegistration tools' part of the shell's service table
// (plugin/ShellServices.h): the polygon and point-select tools' registration
// with the georegistration window's factory, the registration point's
// location mark, and the rubber band's points of whichever drawing tool is
// on (the polygon tool, else the measure mode of viewtools/ServiceWiring.h).
// It also hands the registration points window its 3-D wizard. The geo
// module's wiring calls it after the viewing tools' wiring; so do the tests
// of the georegistration tools.
//
// Thread: the host's user-interface thread, before any slot is called.
// Failure: none; it only assigns slots, overwriting what they held.

namespace vantorel::plugin {
struct ShellServices;
}

namespace vantorel::georeg {

void wireShellServices(plugin::ShellServices& services);

} // namespace vantorel::georeg
