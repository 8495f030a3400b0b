/*
 * Maps typed preferences to registry text through overloads chosen by the value's type.
 * SettingRecord's constructor relies on this to read any of its types with one call. Each read
 * fills out even when it returns false, so callers always have a usable value.
 */
#include "plugin/Settings.h"

#include "toolkit/NumberText.h"
#include "toolkit/RegistrySettings.h"

namespace vantorel::plugin {

using toolkit::String;

const char16_t* const kPreferencesKey = u"Software\\PLOTWISE\\6.0\\Preferences";
const char16_t* const kCustomAnnotKey = u"Software\\PLOTWISE\\6.0\\CustomAnnot";
const char16_t* const kFormsListKey = u"Software\\PLOTWISE";

bool readSetting(bool& out, const String& key, const String& name, bool defaultValue) {
    return toolkit::readRegistryBool(out, key, name, defaultValue);
}

bool readSetting(int32_t& out, const String& key, const String& name, int32_t defaultValue) {
    return toolkit::readRegistryInt(out, key, name, defaultValue);
}

bool readSetting(double& out, const String& key, const String& name, double defaultValue) {
    String text;
    // Empty text counts as missing here, so it yields the default and not 0.
    if (!toolkit::readRegistryString(key, name, text) || text.isEmpty()) {
        out = defaultValue;
        return false;
    }
    char* end = nullptr;
    // The end position is ignored: "2.5mm" gives 2.5 and still returns true.
    out = toolkit::strtodSafe(text.c_str(), end);
    return true;
}

bool readSetting(String& out, const String& key, const String& name, const String& defaultValue) {
    return toolkit::readRegistryStringOr(out, key, name, defaultValue);
}

bool writeSetting(const String& key, const String& name, bool value) {
    return toolkit::writeRegistryBool(key, name, value);
}

bool writeSetting(const String& key, const String& name, int32_t value) {
    return toolkit::writeRegistryInt(key, name, value);
}

bool writeSetting(const String& key, const String& name, double value) {
    // Reals are stored as text because the matching read parses a string.
    return toolkit::writeRegistryString(toolkit::formatDouble(value), key, name);
}

// Pass a String here: a bare text literal converts to bool first and would select that overload.
bool writeSetting(const String& key, const String& name, const String& value) {
    return toolkit::writeRegistryString(value, key, name);
}

} // namespace vantorel::plugin
