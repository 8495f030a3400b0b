#pragma once
// Named text settings under the current user's part of the registry.
//
// Keys are '\'-separated paths below HKEY_CURRENT_USER, for example
// "Software\PLOTWISE\6.0\Preferences" (a char16_t text converts to String
// implicitly). Values are REG_SZ texts stored as UTF-16LE with their
// terminator; integers are kept as decimal text and flags as "true"/"false".
// Every function opens the key, creating it when it is missing, and closes it
// before returning. Nothing throws: failures answer false or the default.
//
// Values that an earlier release stored as UTF-8 bytes are recognised when
// read and rewritten as UTF-16 on the spot.

#include "platform/Registry.h"
#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstdint>
#include <string>

namespace vantorel::toolkit {

// Reads of values larger than this fail as if the value were missing.
constexpr size_t kRegistryReadLimit = 1048576;

// Writes the text as a REG_SZ value; true on success.
bool writeRegistryString(const String& value, const String& key, const String& name);
// Writes "true" or "false".
bool writeRegistryBool(const String& key, const String& name, bool flag);
// Writes the decimal text of the number ("-" before a negative one).
bool writeRegistryInt(const String& key, const String& name, int32_t number);

// True when a REG_SZ value exists; out then holds its text (the empty text
// for an empty value). False, out unchanged, when the key or value is
// missing, the value has another type or exceeds kRegistryReadLimit.
bool readRegistryString(const String& key, const String& name, String& out);
// out receives the value's text when it exists, else the default; returns
// whether it existed.
bool readRegistryStringOr(String& out, const String& key, const String& name, const String& defaultValue);
// out receives the leading decimal number of a value that exists and is not
// empty ("12abc" gives 12, a text without a number 0, numbers beyond the
// 32-bit range the nearest end of it) and true is returned; otherwise the
// default and false.
bool readRegistryInt(int32_t& out, const String& key, const String& name, int32_t defaultValue);
// When the value exists out is true unless its text is exactly "false", and
// true is returned; otherwise out receives the default and false is returned.
bool readRegistryBool(bool& out, const String& key, const String& name, bool defaultValue);

// The payload of a REG_SZ value holding the text: UTF-16LE units followed by
// a zero unit.
std::string registryTextBytes(const String& text);
// A UTF-16LE payload's text up to its first zero unit (or its end; a last
// odd byte is ignored).
String registryTextFromUtf16(const std::string& payload);

// A registry key handle that is closed when the RegKey goes.
class RegKey : public NonCopyable {
public:
    RegKey() = default;
    ~RegKey() { close(); }

    // Opens an existing key.
    platform::RegistryStatus open(platform::Hive hive, const String& path);
    // Opens the key, creating it and its missing parents first.
    platform::RegistryStatus create(platform::Hive hive, const String& path);
    void close() { key_.close(); }

    bool isOpen() const { return key_.isOpen(); }
    platform::RegistryKey& key() { return key_; }
    platform::RegistryKey* operator->() { return &key_; }

private:
    platform::RegistryKey key_;
};

} // namespace vantorel::toolkit
