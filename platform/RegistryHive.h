#pragma once
// The contents of one registry hive in memory, and its text file format.
//
// The format, one item a line (blank lines and lines starting with ';' or '#'
// are ignored, surrounding blanks too):
//
//   [Software\PLOTWISE\6.0\Preferences]     a key; its parents exist implicitly
//   @ = text:"default value"                the key's unnamed value
//   "Units" = text:u"metric\0"              a text stored as UTF-16LE bytes
//   "Legacy" = text:"h\xc3\xa9llo"          a text stored as the bytes given
//   "Count" = int32:42                      an unsigned decimal
//   "Blob" = bytes:00ff10                   lower-case hex, two digits a byte
//
// Quoted texts take the escapes \\ \" \n \r \t \0 and \xHH (one byte); every
// other byte stands for itself. In a u"..." text the bytes must be UTF-8 and
// the payload is their UTF-16LE form. A key line holds the path as it is: key
// names may not contain control characters, so they need no escapes. The
// writer picks the form of each text so that reading gives back the exact
// payload: u"..." for valid UTF-16, else "..." with escapes where needed.

#include "platform/Registry.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

// ASCII upper case folded to lower case; other bytes unchanged.
std::string foldCase(const std::string& text);

// Checks a '\'-separated key path: no empty name, no control character.
// The empty path (the root key) is valid. False with a reason otherwise.
bool checkKeyPath(const std::string& path, std::string& error);

// The path of a key below another one ("" for the root joins to the other path).
std::string joinKeyPath(const std::string& parent, const std::string& child);

struct RegistryHiveValue {
    std::string name;  // spelling as created
    RegistryValue value;
};

struct RegistryHiveKey {
    std::string path;  // spelling as created
    std::map<std::string, RegistryHiveValue> values;  // by folded name
};

class RegistryHive {
public:
    RegistryHive();

    // Replaces the contents with those of a file's text. False with a reason
    // naming the line when the text is not a hive.
    bool parse(const std::string& text, std::string& error);
    std::string serialize() const;

    // Key paths must have passed checkKeyPath.
    RegistryHiveKey* find(const std::string& path);
    // Creates the key and its missing parents; sets created when any was missing.
    RegistryHiveKey& create(const std::string& path, bool& created);
    // Removes the keys below the key and its values, and unless keepKey (or
    // for the root) the key itself.
    void eraseTree(const std::string& path, bool keepKey);
    std::vector<std::string> subKeyNames(const std::string& path) const;

private:
    RegistryHiveKey* parseKeyLine(const std::string& line, std::set<std::string>& keysSeen, std::string& error);
    bool parseValueLine(const std::string& line, RegistryHiveKey& key, std::string& error);

    std::map<std::string, RegistryHiveKey> keys_;  // by folded path; the root is always present
};

} // namespace platform
