#include "toolkit/RegistrySettings.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vantorel::toolkit;
using platform::Hive;
using platform::RegistryKey;
using platform::RegistryStatus;
using platform::RegistryValue;
using namespace std::string_literals;

namespace {

const char* const kKey = "Software\\PLOTWISE\\6.0\\Preferences";

// Every test gets a registry of its own in a fresh folder.
class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        env_.set("VANTOREL_REGISTRY_DIR", folder_.path());
    }

    // The raw value as the registry holds it.
    RegistryValue stored(const std::string& name, const std::string& key = kKey) {
        RegistryKey handle;
        RegistryValue value;
        EXPECT_EQ(handle.open(Hive::CurrentUser, key), RegistryStatus::Ok);
        EXPECT_EQ(handle.readValue(name, value), RegistryStatus::Ok) << name;
        return value;
    }

    void storeRaw(const std::string& name, const RegistryValue& value) {
        RegistryKey handle;
        ASSERT_EQ(handle.create(Hive::CurrentUser, kKey), RegistryStatus::Ok);
        ASSERT_EQ(handle.writeValue(name, value), RegistryStatus::Ok);
    }

    vantorel::testing::TempFolder folder_;
    vantorel::testing::ScopedEnv env_;
};

TEST_F(RegistrySettingsTest, TextsAreStoredAsTerminatedUtf16AndReadBack) {
    const std::vector<std::string> texts = {"h\u00e9llo", "", "\U0001F30D map", "\u5730\u56FE", "a\\b \"c\""};
    const std::vector<std::string> expected = oracle::pythonBytesList({
        "\"h\\u00e9llo\\0\".encode(\"utf-16-le\")",
        "\"\\0\".encode(\"utf-16-le\")",
        "\"\\U0001F30D map\\0\".encode(\"utf-16-le\")",
        "\"\\u5730\\u56FE\\0\".encode(\"utf-16-le\")",
        "\"a\\\\b \\\"c\\\"\\0\".encode(\"utf-16-le\")",
    });
    for (size_t i = 0; i < texts.size(); ++i) {
        const String name = String::format("Value%zu", i);
        ASSERT_TRUE(writeRegistryString(texts[i], kKey, name));
        const RegistryValue value = stored(name.toStdString());
        EXPECT_EQ(value.type, platform::RegistryType::Text);
        EXPECT_EQ(oracle::hexOf(value.data), oracle::hexOf(expected[i])) << texts[i];
        String back = "unchanged";
        EXPECT_TRUE(readRegistryString(kKey, name, back));
        EXPECT_EQ(back, texts[i].c_str());
    }
    EXPECT_EQ(stored("Value0").data.size(), 12u);
}

TEST_F(RegistrySettingsTest, KeysAndNamesMayComeAsUtf16) {
    ASSERT_TRUE(writeRegistryString("metric", u"Software\\PLOTWISE\\6.0\\Pr\u00e9f\u00e9rences", u"Unit\u00e9s"));
    EXPECT_EQ(registryTextFromUtf16(stored("Unit\u00e9s", "Software\\PLOTWISE\\6.0\\Pr\u00e9f\u00e9rences").data),
              "metric");
}

TEST_F(RegistrySettingsTest, MissingOrForeignValuesAreAbsent) {
    storeRaw("Number", RegistryValue::int32(7));
    storeRaw("Blob", RegistryValue::bytes(registryTextBytes("yes")));
    for (const char* key : {kKey, "Software\\Nobody"}) {
        for (const char* name : {"Missing", "Number", "Blob"}) {
            String text = "unchanged";
            EXPECT_FALSE(readRegistryString(key, name, text)) << name;
            EXPECT_EQ(text, "unchanged");
            EXPECT_FALSE(readRegistryStringOr(text, key, name, "fallback"));
            EXPECT_EQ(text, "fallback");
        }
    }
    String text;
    ASSERT_TRUE(writeRegistryString("stored", kKey, "Present"));
    EXPECT_TRUE(readRegistryStringOr(text, kKey, "Present", "fallback"));
    EXPECT_EQ(text, "stored");
}

TEST_F(RegistrySettingsTest, LegacyUtf8ValuesAreReadAndRewrittenAsUtf16) {
    struct Case {
        std::string payload;
        const char* text;
    } cases[] = {
        {"h\xc3\xa9\0"s, "h\u00e9"},       // even size, no zero before the last byte
        {"ab\0"s, "ab"},                   // odd size
        {"abcd", "abcd"},                  // no terminator at all
        {"ab\0cde\0"s, "ab"},              // odd size: up to the first NUL
        {"\xe5\x9c\xb0\xe5\x9b\xbe", "\u5730\u56FE"},
    };
    for (const Case& c : cases) {
        storeRaw("Legacy", RegistryValue::text(c.payload));
        String text;
        EXPECT_TRUE(readRegistryString(kKey, "Legacy", text)) << c.text;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(stored("Legacy").data, registryTextBytes(c.text)) << c.text;
        EXPECT_TRUE(readRegistryString(kKey, "Legacy", text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(RegistrySettingsTest, Utf16IsRecognisedByAZeroByteBeforeTheLast) {
    storeRaw("Unterminated", RegistryValue::text("a\0b\0"s));
    storeRaw("JustTerminator", RegistryValue::text("\0\0"s));
    storeRaw("LoneSurrogate", RegistryValue::text("x\0\x00\xdc\0\0"s));
    String text;
    EXPECT_TRUE(readRegistryString(kKey, "Unterminated", text));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(stored("Unterminated").data, "a\0b\0"s);  // not rewritten
    EXPECT_TRUE(readRegistryString(kKey, "JustTerminator", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(readRegistryString(kKey, "LoneSurrogate", text));
    EXPECT_EQ(text, "x?");
}

TEST_F(RegistrySettingsTest, UndecodableLegacyBytesAreNotOverwritten) {
    const std::string latin1 = "caf\xe9";
    storeRaw("Latin1", RegistryValue::text(latin1));
    String text;
    EXPECT_TRUE(readRegistryString(kKey, "Latin1", text));
    EXPECT_EQ(text, "caf?");
    EXPECT_EQ(stored("Latin1").data, latin1);
}

TEST_F(RegistrySettingsTest, EmptyValueIsPresentAndEmpty) {
    storeRaw("Empty", RegistryValue::text(""));
    String text = "unchanged";
    EXPECT_TRUE(readRegistryString(kKey, "Empty", text));
    EXPECT_EQ(text, "");
    int32_t number = 5;
    EXPECT_FALSE(readRegistryInt(number, kKey, "Empty", 9));
    EXPECT_EQ(number, 9);
    bool flag = false;
    EXPECT_TRUE(readRegistryBool(flag, kKey, "Empty", false));
    EXPECT_TRUE(flag);
}

TEST_F(RegistrySettingsTest, ValuesBeyondOneMebibyteReadAsMissing) {
    ASSERT_TRUE(writeRegistryString(String(kRegistryReadLimit / 2 - 1, 'a'), kKey, "AtLimit"));
    ASSERT_TRUE(writeRegistryString(String(kRegistryReadLimit / 2, 'a'), kKey, "Beyond"));
    String text;
    EXPECT_TRUE(readRegistryString(kKey, "AtLimit", text));
    EXPECT_EQ(text.length(), kRegistryReadLimit / 2 - 1);
    text = "unchanged";
    EXPECT_FALSE(readRegistryString(kKey, "Beyond", text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(RegistrySettingsTest, FlagsAreTrueUnlessExactlyFalse) {
    ASSERT_TRUE(writeRegistryBool(kKey, "On", true));
    ASSERT_TRUE(writeRegistryBool(kKey, "Off", false));
    EXPECT_EQ(registryTextFromUtf16(stored("On").data), "true");
    EXPECT_EQ(registryTextFromUtf16(stored("Off").data), "false");
    struct Case {
        const char* text;
        bool flag;
    } cases[] = {{"true", true}, {"false", false}, {"False", true}, {"FALSE", true},
                 {"0", true},    {"no", true},     {"false ", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeRegistryString(c.text, kKey, "Flag"));
        for (bool fallback : {false, true}) {
            bool flag = !c.flag;
            EXPECT_TRUE(readRegistryBool(flag, kKey, "Flag", fallback)) << c.text;
            EXPECT_EQ(flag, c.flag) << c.text;
        }
    }
    for (bool fallback : {false, true}) {
        bool flag = !fallback;
        EXPECT_FALSE(readRegistryBool(flag, kKey, "Missing", fallback));
        EXPECT_EQ(flag, fallback);
    }
}

TEST_F(RegistrySettingsTest, NumbersAreDecimalTexts) {
    for (int32_t number : {0, 42, -7, INT32_MAX, INT32_MIN}) {
        ASSERT_TRUE(writeRegistryInt(kKey, "Count", number));
        EXPECT_EQ(registryTextFromUtf16(stored("Count").data), std::to_string(number).c_str());
        int32_t back = 1;
        EXPECT_TRUE(readRegistryInt(back, kKey, "Count", 1));
        EXPECT_EQ(back, number);
    }
    struct Case {
        const char* text;
        int32_t number;
    } cases[] = {{"12abc", 12},  {" 15", 15},  {"+8", 8}, {"abc", 0}, {"true", 0},
                 {"99999999999", INT32_MAX},  {"-99999999999", INT32_MIN}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeRegistryString(c.text, kKey, "Count"));
        int32_t number = -1;
        EXPECT_TRUE(readRegistryInt(number, kKey, "Count", 9999)) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
    int32_t number = -1;
    EXPECT_FALSE(readRegistryInt(number, kKey, "Missing", 9999));
    EXPECT_EQ(number, 9999);
}

TEST_F(RegistrySettingsTest, InvalidKeyPathsFailQuietly) {
    for (const char* key : {"Software\\\\Empty", "Software\\", "Bad\nKey"}) {
        EXPECT_FALSE(writeRegistryString("x", key, "Name")) << key;
        String text = "unchanged";
        EXPECT_FALSE(readRegistryString(key, "Name", text)) << key;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST_F(RegistrySettingsTest, CorruptStoreFailsEveryCallAndIsKeptAsItIs) {
    ASSERT_TRUE(writeRegistryString("before", kKey, "Name"));
    const std::string file = platform::registryHiveFile(Hive::CurrentUser);
    const std::string damaged = "[Software\\PLOTWISE]\n\"Name\" = text:\"unterminated\n";
    vantorel::testing::writeFile(file, damaged);
    String text = "unchanged";
    EXPECT_FALSE(readRegistryString(kKey, "Name", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(writeRegistryString("after", kKey, "Name"));
    EXPECT_FALSE(writeRegistryBool(kKey, "Flag", true));
    EXPECT_FALSE(writeRegistryInt(kKey, "Count", 1));
    int32_t number = 0;
    EXPECT_FALSE(readRegistryInt(number, kKey, "Name", 3));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(vantorel::testing::readFile(file), damaged);
}

TEST_F(RegistrySettingsTest, RegKeyClosesItsHandleWhenItGoes) {
    platform::RegistryKey* inner = nullptr;
    {
        RegKey key;
        ASSERT_EQ(key.create(Hive::CurrentUser, kKey), RegistryStatus::Ok);
        EXPECT_TRUE(key.isOpen());
        EXPECT_EQ(key->writeValue("Name", RegistryValue::text(registryTextBytes("x"))), RegistryStatus::Ok);
        inner = &key.key();
        key.close();
        EXPECT_FALSE(inner->isOpen());
        EXPECT_EQ(key.open(Hive::CurrentUser, "Software\\Nobody"), RegistryStatus::NotFound);
        EXPECT_FALSE(key.isOpen());
    }
    EXPECT_EQ(registryTextFromUtf16(stored("Name").data), "x");
}

} // namespace
