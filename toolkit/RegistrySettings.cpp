#include "toolkit/RegistrySettings.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vantorel::toolkit {

using platform::Hive;
using platform::RegistryStatus;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Payloads are UTF-16 when their size is even and a zero byte comes before
// the last byte (the terminator of a UTF-16 text always puts one there;
// a NUL-terminated UTF-8 text has none). Anything else is legacy UTF-8.
bool looksLikeUtf16(const std::string& payload) {
    return payload.size() % 2 == 0 && std::memchr(payload.data(), 0, payload.size() - 1) != nullptr;
}

bool writeText(RegKey& key, const String& name, const String& text) {
    return key->writeValue(name.toStdString(), RegistryValue::text(registryTextBytes(text))) == RegistryStatus::Ok;
}

// The text of legacy UTF-8 bytes up to their first NUL. Only a faithful
// decoding is written back as UTF-16: bytes that are not UTF-8 stay stored
// as they are rather than being replaced by '?' for good.
String upgradeLegacyText(RegKey& key, const String& name, const std::string& payload) {
    const size_t end = std::min(payload.find('\0'), payload.size());
    String text;
    const unsigned replaced = text.assign(payload.data(), unsigned(end));
    if (replaced == 0)
        writeText(key, name, text);
    return text;
}

} // namespace

std::string registryTextBytes(const String& text) {
    const std::u16string units = text.toUtf16String();
    std::string bytes;
    bytes.reserve(2 * (units.size() + 1));
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

String registryTextFromUtf16(const std::string& payload) {
    size_t units = 0;
    while (2 * units + 1 < payload.size() && (payload[2 * units] != 0 || payload[2 * units + 1] != 0))
        ++units;
    if (units == 0)
        return String();
    // Decoded behind a byte-order mark, so that surrogate pairs become one
    // character each. The first unit is not zero, so the mark cannot be
    // mistaken for a UTF-32 one.
    const std::string marked = "\xFF\xFE" + payload.substr(0, 2 * units);
    String text;
    text.assignUnicodeBytes(marked.data(), unsigned(marked.size()));
    return text;
}

RegistryStatus RegKey::open(Hive hive, const String& path) { return key_.open(hive, path.toStdString()); }

RegistryStatus RegKey::create(Hive hive, const String& path) { return key_.create(hive, path.toStdString()); }

bool writeRegistryString(const String& value, const String& key, const String& name) {
    RegKey regKey;
    return regKey.create(Hive::CurrentUser, key) == RegistryStatus::Ok && writeText(regKey, name, value);
}

bool writeRegistryBool(const String& key, const String& name, bool flag) {
    return writeRegistryString(flag ? "true" : "false", key, name);
}

bool writeRegistryInt(const String& key, const String& name, int32_t number) {
    return writeRegistryString(String::format("%d", int(number)), key, name);
}

bool readRegistryString(const String& key, const String& name, String& out) {
    RegKey regKey;
    if (regKey.create(Hive::CurrentUser, key) != RegistryStatus::Ok)
        return false;
    RegistryValue value;
    if (regKey->readValue(name.toStdString(), value) != RegistryStatus::Ok || value.type != RegistryType::Text ||
        value.data.size() > kRegistryReadLimit)
        return false;
    if (value.data.empty())
        out = String();
    else if (looksLikeUtf16(value.data))
        out = registryTextFromUtf16(value.data);
    else
        out = upgradeLegacyText(regKey, name, value.data);
    return true;
}

bool readRegistryStringOr(String& out, const String& key, const String& name, const String& defaultValue) {
    String text;
    const bool found = readRegistryString(key, name, text);
    out = found ? text : defaultValue;
    return found;
}

bool readRegistryInt(int32_t& out, const String& key, const String& name, int32_t defaultValue) {
    String text;
    long number = 0;
    if (!readRegistryString(key, name, text) || text.isEmpty() || !text.toLong(number)) {
        out = defaultValue;
        return false;
    }
    out = int32_t(std::clamp<long>(number, INT32_MIN, INT32_MAX));
    return true;
}

bool readRegistryBool(bool& out, const String& key, const String& name, bool defaultValue) {
    String text;
    if (!readRegistryString(key, name, text)) {
        out = defaultValue;
        return false;
    }
    out = text != "false";
    return true;
}

} // namespace vantorel::toolkit
