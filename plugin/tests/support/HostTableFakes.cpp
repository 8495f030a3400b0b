/*
 * Keeps one process-wide state behind two fakes: a served table whose entries append their calls
 * to a list, and a wrapper round the host's Forms script entry that counts a call and then fails
 * or forwards it. The setters change what later calls answer, and the readers hand out what was
 * recorded. The two fakes are installed separately, but resetTableFakes clears the records of
 * both.
 */
#include "plugin/tests/support/HostTableFakes.h"

#include "host/Atom.h"
#include "host/Error.h"

namespace plugin_test {

namespace {

constexpr const char* kAcroInterfaceName = "PXRW:ACROINTERFACE:HFT";
constexpr std::uint32_t kAcroInterfaceSelectors = 16;

struct FakeState {
    std::vector<AcroInterfaceCall> calls;
    ModelPoint first;
    ModelPoint second;
    bool acceptMeasurement = true;
    int formsScripts = 0;
    bool formsScriptFails = false;
    // The entry that countFormsScripts displaced. It outlives resetTableFakes, because the counter
    // stays in the host's table after a reset and still has to forward to it.
    host::FormsExecuteScriptProc hostFormsScript = nullptr;
};

FakeState& state() {
    static FakeState s;
    return s;
}

// A std::string may not be built from a null pointer, so a null identifier is recorded as empty
// text and looks the same as "" in the records.
std::string idText(const char* id) { return id ? id : ""; }

void record(std::uint32_t entry, const char* id, double x, double y, double z, std::int32_t value) {
    AcroInterfaceCall call;
    call.entry = entry;
    call.mapframeId = idText(id);
    call.x = x;
    call.y = y;
    call.z = z;
    call.value = value;
    state().calls.push_back(call);
}

// A table entry is a bare function pointer with no room for context, so the entry number is a
// template argument: recordModelPoint<5> and recordModelPoint<7> are separate functions that
// record 5 and 7.
template <std::uint32_t Entry>
void recordModelPoint(const char* id, double x, double y, double z) {
    record(Entry, id, x, y, z, 0);
}
template <std::uint32_t Entry>
void recordShown(const char* id, std::int32_t shown) {
    record(Entry, id, 0, 0, 0, shown);
}
template <std::uint32_t Entry>
void recordMapframe(const char* id) {
    record(Entry, id, 0, 0, 0, 0);
}
void selectModel(host::AVDoc document, std::int32_t pageNumber, const char* id, std::int32_t clicked) {
    record(1, id, 0, 0, 0, clicked);
    // record() has just appended this call, so back() is its record; the two fields that record()
    // does not take are filled in here.
    state().calls.back().document = document;
    state().calls.back().pageNumber = pageNumber;
}
bool beginMeasurement(const char* id) {
    record(9, id, 0, 0, 0, 0);
    return state().acceptMeasurement;
}

// A null out is skipped; otherwise it must have room for three doubles.
void writePoint(const ModelPoint& point, double* out) {
    if (!out)
        return;
    out[0] = point.x;
    out[1] = point.y;
    out[2] = point.z;
}

// The which argument is only recorded. It does not select the point: this entry writes the first
// one for whatever value it gets, and secondModelPoint the second.
void firstModelPoint(const char* id, std::int32_t which, double* point) {
    record(14, id, 0, 0, 0, which);
    writePoint(state().first, point);
}

void secondModelPoint(const char* id, std::int32_t which, double* point) {
    record(15, id, 0, 0, 0, which);
    writePoint(state().second, point);
}

void orientView(const char* id, double first, double second, double third) {
    record(16, id, first, second, third, 0);
}

// The cast drops the signature, so whoever fetches the entry must cast it back to the procedure's
// own type before calling it.
template <class Proc>
host::HFTEntry asEntry(Proc proc) {
    return reinterpret_cast<host::HFTEntry>(proc);
}

host::HFT provideAcroInterface(host::HFTServer server, std::uint32_t version, void*) {
    if (version != 0)
        return host::HFT();
    const host::HFT table = host::hftNew(server, kAcroInterfaceSelectors);
    host::hftReplaceEntry(table, 1, asEntry(&selectModel), 0);
    host::hftReplaceEntry(table, 2, asEntry(&recordModelPoint<2>), 0);
    host::hftReplaceEntry(table, 3, asEntry(&recordModelPoint<3>), 0);
    host::hftReplaceEntry(table, 4, asEntry(&recordShown<4>), 0);
    host::hftReplaceEntry(table, 5, asEntry(&recordModelPoint<5>), 0);
    host::hftReplaceEntry(table, 6, asEntry(&recordShown<6>), 0);
    host::hftReplaceEntry(table, 7, asEntry(&recordModelPoint<7>), 0);
    host::hftReplaceEntry(table, 8, asEntry(&recordModelPoint<8>), 0);
    host::hftReplaceEntry(table, 9, asEntry(&beginMeasurement), 0);
    host::hftReplaceEntry(table, 10, asEntry(&recordMapframe<10>), 0);
    host::hftReplaceEntry(table, 11, asEntry(&recordMapframe<11>), 0);
    host::hftReplaceEntry(table, 12, asEntry(&recordMapframe<12>), 0);
    // Selector 13 gets no procedure; the numbering goes from 12 straight to 14.
    host::hftReplaceEntry(table, 14, asEntry(&firstModelPoint), 0);
    host::hftReplaceEntry(table, 15, asEntry(&secondModelPoint), 0);
    host::hftReplaceEntry(table, 16, asEntry(&orientView), 0);
    return table;
}

bool countingFormsScript(host::PDDoc doc, const char* script, host::TextObj result) {
    // Counting comes before the failure branch, so a script that is made to fail is counted too.
    ++state().formsScripts;
    if (state().formsScriptFails)
        host::raiseError(host::errors::Internal, std::string("script failed: ") + (script ? script : ""));
    // With no saved entry the call reports success, as if the script had run.
    const host::FormsExecuteScriptProc original = state().hostFormsScript;
    return original ? original(doc, script, result) : true;
}

} // namespace

host::HFTServer publishAcroInterfaceFake() {
    return host::hftServerNew(kAcroInterfaceName, &provideAcroInterface, nullptr, nullptr);
}

// The reference is to the live list: later calls lengthen it and a reset empties it, so copy it to
// compare before and after.
const std::vector<AcroInterfaceCall>& acroInterfaceCalls() { return state().calls; }

void setModelPoints(const ModelPoint& first, const ModelPoint& second) {
    state().first = first;
    state().second = second;
}

bool countFormsScripts() {
    const host::HFT forms = host::hftAcquire(host::atomFromString(host::FormsTableName), host::FormsTableVersion);
    if (!forms)
        return false;
    // The current entry has to be read before it is replaced below, as this is the only place
    // where the host's own procedure is kept. If the host has built a new table since, its entry
    // differs from the counter and is saved afresh.
    const auto current = reinterpret_cast<host::FormsExecuteScriptProc>(
        host::hftGetEntry(forms, host::FormsSelectorExecuteScript));
    // Installed twice, the counter must not end up forwarding to itself.
    if (current != &countingFormsScript)
        state().hostFormsScript = current;
    host::hftReplaceEntry(forms, host::FormsSelectorExecuteScript, asEntry(&countingFormsScript), 0);
    return true;
}

int formsScriptCount() { return state().formsScripts; }

void resetTableFakes() {
    FakeState& s = state();
    s.calls.clear();
    s.first = ModelPoint{};
    s.second = ModelPoint{};
    s.acceptMeasurement = true;
    s.formsScripts = 0;
    s.formsScriptFails = false;
}

void setMeasurementAccepted(bool accepted) { state().acceptMeasurement = accepted; }

void setFormsScriptFails(bool fails) { state().formsScriptFails = fails; }

} // namespace plugin_test
