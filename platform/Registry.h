#pragma once
// A file-backed registry: two hives of keys holding typed values.
//
// Each hive is one text file (see RegistryHive.h for its format), replaced
// atomically (temporary file in the same folder + rename) under an exclusive
// flock on "<file>.lock" beside it. Every change re-reads the file under that
// lock, applies itself and writes the file back, so writers in different
// processes never lose each other's changes. Every read parses the current
// file again, so it sees the latest complete write of any process.
//
// Where the hives live:
// - HKCU: "$XDG_CONFIG_HOME/vantorel/hkcu.reg", else "~/.config/vantorel/hkcu.reg";
// - HKLM: "$VANTOREL_HKLM_DIR/hklm.reg", else "<prefix>/share/vantorel/hklm.reg"
//   with the installation prefix of SpecialFolders.h ("$VANTOREL_PREFIX", else
//   "/usr/local"), so by default "/usr/local/share/vantorel/hklm.reg";
// - "$VANTOREL_REGISTRY_DIR", when set, holds both files instead.
// Empty environment variables count as unset.
//
// Key paths are '\'-separated, e.g. "Software\PLOTWISE\6.0\Preferences"; the
// empty path is the hive's root key. Key and value names compare without
// regard to ASCII case and keep the spelling they were created with. The
// default (unnamed) value of a key has the empty name. Texts are UTF-8.
//
// Operations return a RegistryStatus and never throw; the key's lastError()
// tells what went wrong in words. A hive file that cannot be parsed makes
// every read fail with Corrupt, and every change too: a damaged file is never
// replaced by one written from what could be made of it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

// The numbers are the conventional registry type codes.
enum class RegistryType : uint32_t {
    Text = 1,   // a text; the payload is whatever bytes the writer chose (UTF-16 or UTF-8)
    Bytes = 3,  // raw bytes
    Int32 = 4,  // a 32-bit integer; the payload is its 4 bytes, least significant first
};

enum class RegistryStatus {
    Ok,
    NotFound,         // no such key or value (or the key was deleted since it was opened)
    InvalidArgument,  // a malformed path, a closed key, an Int32 payload not of 4 bytes
    Corrupt,          // the hive file cannot be parsed; it is left as it is
    IoError,          // the hive file or its folder cannot be read or written
};

// A value: its type and its payload, kept byte for byte as written.
struct RegistryValue {
    RegistryType type = RegistryType::Bytes;
    std::string data;

    static RegistryValue text(std::string bytes) { return {RegistryType::Text, std::move(bytes)}; }
    static RegistryValue bytes(std::string bytes) { return {RegistryType::Bytes, std::move(bytes)}; }
    static RegistryValue int32(uint32_t number);

    // The number of an Int32 value; false for another type or a payload not of 4 bytes.
    bool toInt32(uint32_t& number) const;

    bool operator==(const RegistryValue& other) const { return type == other.type && data == other.data; }
    bool operator!=(const RegistryValue& other) const { return !(*this == other); }
};

// The file that holds a hive, from the environment as described above.
std::string registryHiveFile(Hive hive);

class RegistryHive;
struct RegistryHiveKey;

// A handle on one key of a hive. It remembers the hive file it was opened on,
// so later changes of the environment don't move it. Nothing is held open
// between calls: closing (or destroying) the handle releases nothing.
class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key.
    RegistryStatus open(Hive hive, const std::string& path);
    // Opens a key, creating it and its missing parents first.
    RegistryStatus create(Hive hive, const std::string& path);
    void close();

    bool isOpen() const { return open_; }
    // The key's path with the spelling under which it is stored.
    const std::string& path() const { return path_; }
    // The text of the last failure of this handle.
    const std::string& lastError() const { return lastError_; }

    RegistryStatus readValue(const std::string& name, RegistryValue& value);
    // Adds or replaces a value; a replaced value keeps the spelling of its name.
    RegistryStatus writeValue(const std::string& name, const RegistryValue& value);
    RegistryStatus deleteValue(const std::string& name);
    // Deletes the key subPath below this one with everything below it. With an
    // empty subPath it deletes this key's values and sub-keys, keeping the key.
    RegistryStatus deleteTree(const std::string& subPath);

    // Names of the values and of the direct sub-keys, ordered without regard to case.
    RegistryStatus valueNames(std::vector<std::string>& names);
    RegistryStatus subKeyNames(std::vector<std::string>& names);

private:
    RegistryStatus fail(RegistryStatus status, std::string text);
    RegistryStatus requireOpen();
    RegistryStatus loadOpenKey(RegistryHive& contents, const RegistryHiveKey*& key);

    bool open_ = false;
    std::string file_;
    std::string path_;
    std::string lastError_;
};

} // namespace platform
