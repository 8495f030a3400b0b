#pragma once
// Where the installed layout is, seen from the program's own place: hostrun
// lives in <prefix>/bin, its plug-ins in <prefix>/lib/vantorel/plug-ins and
// the data the plug-ins read in <prefix>/share/vantorel. The plug-ins find
// that data through VANTOREL_PREFIX and VANTOREL_COMMON_DIR, so a program
// started from an installed layout sets them (when unset) before anything
// loads, and a person needs to set nothing.
//
// Thread: adoptInstalledLayout changes the process environment: call it
// first thing in main, before any other thread starts.

#include <string>

namespace hostrun {

// The folder of the running program (from /proc/self/exe), absolute; empty
// when it cannot be read.
std::string programFolder();

// The plug-ins folder of the installed layout around programDir.
std::string installedPlugInsFolder(const std::string& programDir);

// When programDir/../share/vantorel exists, sets VANTOREL_PREFIX to the
// parent of programDir (an absolute path without links, as programFolder
// gives) and VANTOREL_COMMON_DIR to <prefix>/share/vantorel/common,
// each only where it is unset or empty (a prefix given keeps its own
// common folder: VANTOREL_COMMON_DIR then follows that prefix). Does
// nothing for a program outside such a layout (the build tree's).
void adoptInstalledLayout(const std::string& programDir);

} // namespace hostrun
