/*
 * Keeps the acquired table and the client id in function-local statics, so a read before either
 * setter has run finds an empty table and id 0.
 */
#include "pinlore/PlotwiseCalls.h"

namespace vantorel::pinlore::geo {
namespace {

host::HFT& acquiredTable() {
    static host::HFT acquired;
    return acquired;
}

std::int32_t& acquiredClientId() {
    static std::int32_t id = 0;
    return id;
}

} // namespace

host::HFT table() { return acquiredTable(); }
void setTable(host::HFT acquired) { acquiredTable() = acquired; }
std::int32_t clientId() { return acquiredClientId(); }
void setClientId(std::int32_t id) { acquiredClientId() = id; }

} // namespace vantorel::pinlore::geo
