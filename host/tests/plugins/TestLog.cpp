#include "host/tests/plugins/TestLog.h"

#include "host/HFT.h"

namespace testplugins {

void logLine(const char* module, const std::string& text) {
    static int linesSent = 0;  // one per module: the modules bind their own statics
    const host::HFT table = host::hftAcquire(host::atomFromString(LogTableName), LogTableVersion);
    if (!table)
        return;
    auto line = reinterpret_cast<LogLineProc>(host::hftGetEntry(table, LogSelectorLine));
    line((std::string(module) + " " + std::to_string(++linesSent) + " " + text).c_str());
}

} // namespace testplugins
