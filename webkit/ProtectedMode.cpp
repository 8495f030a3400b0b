/*
 * Answers from one per-user registry value of the host's major version; a lookup step that fails
 * ends in true, so on version 10 and later only a readable integer 0 turns the answer to false.
 */
#include "webkit/ProtectedMode.h"

#include "host/AVApp.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>

namespace vantorel::webkit {

bool queryReaderProtectedMode() {
    const int version = host::avAppMajorVersion();
    if (version <= 9)
        return false;
    char path[96];
    std::snprintf(path, sizeof path, kProtectedModeKey, version);
    platform::RegistryKey key;
    if (key.open(platform::Hive::CurrentUser, path) != platform::RegistryStatus::Ok)
        return true;
    platform::RegistryValue value;
    uint32_t number = 1;
    if (key.readValue(kProtectedModeValue, value) != platform::RegistryStatus::Ok || !value.toInt32(number))
        return true;
    return number != 0;
}

} // namespace vantorel::webkit
