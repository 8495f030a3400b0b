#pragma once
// A registry and an application-data folder of the test's own, so that the
// preferences read and write nothing of the user's.

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::plugin::testing {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
    }

    // Stores a raw value below HKEY_CURRENT_USER.
    static void storeRaw(const std::string& key, const std::string& name, const platform::RegistryValue& value) {
        platform::RegistryKey handle;
        ASSERT_EQ(handle.create(platform::Hive::CurrentUser, key), platform::RegistryStatus::Ok);
        ASSERT_EQ(handle.writeValue(name, value), platform::RegistryStatus::Ok);
    }

    // The raw value; a Bytes value holding "<missing>" when there is none.
    static platform::RegistryValue stored(const std::string& key, const std::string& name) {
        platform::RegistryKey handle;
        platform::RegistryValue value;
        if (handle.open(platform::Hive::CurrentUser, key) != platform::RegistryStatus::Ok ||
            handle.readValue(name, value) != platform::RegistryStatus::Ok) {
            return platform::RegistryValue::bytes("<missing>");
        }
        return value;
    }

    // The value names of a key; "<no key>" alone when the key is missing.
    static std::vector<std::string> valueNames(const std::string& key) {
        platform::RegistryKey handle;
        std::vector<std::string> names;
        if (handle.open(platform::Hive::CurrentUser, key) != platform::RegistryStatus::Ok) {
            return {"<no key>"};
        }
        EXPECT_EQ(handle.valueNames(names), platform::RegistryStatus::Ok);
        return names;
    }

    vantorel::testing::TempFolder folder_{"plugin-prefs"};
    vantorel::testing::ScopedEnv env_;
};

const char* const kPrefs = "Software\\PLOTWISE\\6.0\\Preferences";
const char* const kCustom = "Software\\PLOTWISE\\6.0\\CustomAnnot";

} // namespace vantorel::plugin::testing
