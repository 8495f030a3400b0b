#pragma once
// Fakes of the tables the shell acquires from other parties, for tests and
// for a fake plug-in module: the 3-D plug-in's interface table
// ("PXRW:ACROINTERFACE:HFT", version 0), published through the host's table
// server, and a counter on the script entry of the host's "Forms" table.
//
// The 3-D table's entries 1 to 12 and 14 to 16 record every call; 9 answers
// whether the measurement is accepted (yes unless the test said no), 14 and
// 15 write the points the test set. Depends on the host only (no test
// framework), so that a module can publish the same fake.
//
// Lifetime: the server and tables are the host's and go with the next
// avAppInitialize; the records are the process's (each module that links
// this has its own) and stay until resetTableFakes. Thread: the host's
// user-interface thread only.

#include "host/AVTypes.h"
#include "host/HFT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plugin_test {

// One call of an entry of the fake 3-D table.
struct AcroInterfaceCall {
    std::uint32_t entry = 0;
    // Entry 1: the 3-D annotation's identifier; the others: the map frame's.
    std::string mapframeId;
    // Entries 2, 3, 5, 7 and 8: the position; 16: the three angles.
    double x = 0, y = 0, z = 0;
    // Entries 4 and 6: shown (1) or hidden (0); 14 and 15: which point was
    // asked; 1: the flag (1 for a click in the 3-D view).
    std::int32_t value = 0;
    // Entry 1: the document and the page number it was called with (last,
    // so the other entries' records are written as before).
    host::AVDoc document{};
    std::int32_t pageNumber = 0;
};

struct ModelPoint {
    double x = 0, y = 0, z = 0;
};

// Publishes the fake 3-D table: a server for its name whose provider makes
// a table of 16 entries for version 0 (null for another version). The host
// raises errors::BadParameter when a server of the name exists already.
host::HFTServer publishAcroInterfaceFake();
// Every call of entries 1 to 12 and 14 to 16 since the last reset, oldest
// first.
const std::vector<AcroInterfaceCall>& acroInterfaceCalls();
// What entry 9 answers from now on; true after a reset.
void setMeasurementAccepted(bool accepted);
// The points entries 14 and 15 write; both (0, 0, 0) after a reset.
void setModelPoints(const ModelPoint& first, const ModelPoint& second);

// Replaces the script entry of the host's "Forms" table with one that
// counts its calls and then runs the host's entry. False when the host has
// no "Forms" table.
bool countFormsScripts();
// Calls of the counting entry since the last reset.
int formsScriptCount();
// From now on the counting entry raises host::Error (errors::Internal, the
// script's text as detail) after counting, as a script that fails does,
// instead of running the host's entry; false after a reset.
void setFormsScriptFails(bool fails);

// Forgets the records, the points, the measurement answer and the failing script.
void resetTableFakes();

} // namespace plugin_test
