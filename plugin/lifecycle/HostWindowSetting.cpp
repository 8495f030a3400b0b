/*
 * Settles the answer from the host's major version where it can and reads the registry only for
 * version 8, where each failed check falls back to 1.
 */
#include "plugin/lifecycle/HostWindowSetting.h"

#include "host/AVApp.h"
#include "platform/Registry.h"

namespace vantorel::plugin {

std::int32_t hostDocumentsInOwnWindows() {
    const int major = host::avAppMajorVersion();
    if (major == 7)
        return 0;
    if (major != 8)
        return 1;
    platform::RegistryKey key;
    platform::RegistryValue value;
    if (key.open(platform::Hive::CurrentUser, "SOFTWARE\\Adobe\\Acrobat Reader\\8.0\\AVGeneral") !=
            platform::RegistryStatus::Ok ||
        key.readValue("bDocumentsInTaskbar", value) != platform::RegistryStatus::Ok ||
        value.type != platform::RegistryType::Int32 || value.data.size() != 4)
        return 1;
    // All four bytes must be zero, so byte order does not matter.
    return value.data == std::string(4, '\0') ? 0 : 1;
}

} // namespace vantorel::plugin
