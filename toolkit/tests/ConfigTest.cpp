/*
 * Tests how Config builds one document out of up to six sources and how typed values are looked up
 * in it. The fixture redirects the folders and the registry into a scratch folder, the tests put
 * XML files there, and a newly built Config then merges what it finds. Files must therefore be
 * written before the Config that should see them is constructed. Lookups are checked mostly
 * through a helper that turns a missing key into a visible marker.
 */
#include "toolkit/Config.h"

#include "platform/Registry.h"
#include "testsupport/NestedXml.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vantorel::toolkit;
namespace fs = std::filesystem;

namespace {

const char* const kProduct = "Vantorel Toolbar";

std::string configStr(const String& s) { return s.toStdString(); }

// Every source folder lives below one scratch folder: the installation
// prefix (common files, all-users data), the user's data folder, the
// registry with the product's install folder, and an explicit folder.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.path();
        // The variables have to be set before the key is created below, or the key would not land
        // in the scratch registry.
        env_.set("VANTOREL_PREFIX", root_ + "/prefix");
        env_.set("XDG_DATA_HOME", root_ + "/user");
        env_.set("VANTOREL_REGISTRY_DIR", root_ + "/registry");
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::Hive::LocalMachine,
                             std::string("SOFTWARE\\Vantorel Technologies\\InstalledProducts\\") + kProduct),
                  platform::RegistryStatus::Ok);
        // The path is stored without the Sub folder; install() adds it, matching the subfolder
        // name the tests hand to Config.
        ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(registryTextBytes((root_ + "/install").c_str()))),
                  platform::RegistryStatus::Ok);
    }

    void write(const std::string& folder, const std::string& text, const std::string& name = "Toolbar.xml") {
        fs::create_directories(folder);
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before a Config reads it.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }

    std::string commonFiles() const { return root_ + "/prefix/share/vantorel/common-files/Vantorel/Sub"; }
    std::string install() const { return root_ + "/install/Sub"; }
    std::string allUsers() const {
        return root_ + "/prefix/share/vantorel/common-appdata/Vantorel Technologies/Vantorel Toolbar/Sub";
    }
    std::string user() const { return root_ + "/user/Vantorel Technologies/Vantorel Toolbar/Sub"; }
    std::string explicitFolder() const { return root_ + "/explicit"; }

    // The result of getString is ignored on purpose: a key that is not found leaves the marker in
    // place, which keeps it distinct from a key whose text is empty.
    static std::string value(const Config& config, const char* key) {
        String out = "<none>";
        config.getString(key, out);
        return out.toStdString();
    }

    // Members are destroyed in reverse order, so env_ goes before the folder its variables point
    // into.
    vantorel::testing::TempFolder temp_;
    vantorel::testing::ScopedEnv env_;
    std::string root_;
};

TEST_F(ConfigTest, FolderHelpers) {
    // The helpers return paths with a trailing separator, while the fixture's own paths have none.
    EXPECT_EQ(commonFilesPath("Sub").toStdString(), commonFiles() + "/");
    EXPECT_EQ(commonFilesPath("").toStdString(), root_ + "/prefix/share/vantorel/common-files/Vantorel/");
    EXPECT_EQ(appDataPath(kProduct, "Sub", true).toStdString(), allUsers() + "/");
    EXPECT_EQ(appDataPath(kProduct, "", false).toStdString(), root_ + "/user/Vantorel Technologies/Vantorel Toolbar/");
    EXPECT_TRUE(fs::is_directory(root_ + "/user"));  // the data folder itself is made
}

TEST_F(ConfigTest, LaterSourcesOverrideEarlierOnes) {
    // Lowest priority first. The text is passed to the constructor and has no folder, hence the
    // shift by one below: folders[0], the common files, gets sources[1].
    const char* sources[] = {"text", "common", "install", "all", "user", "explicit"};
    const std::string folders[] = {commonFiles(), install(), allUsers(), user(), explicitFolder()};
    // Each source sets the shared Logging/file element and also adds an element named after
    // itself. The first shows who wins, the second that earlier sources are merged and not
    // replaced.
    auto file = [](const std::string& source) {
        return "<Toolbar><Logging><file level='" + source + "'>" + source + "</file></Logging><" + source +
               " at='" + source + "'/></Toolbar>";
    };
    for (int i = 0; i < 5; ++i)
        write(folders[i], file(sources[i + 1]));

    Config config(kProduct, "Sub", "Toolbar", explicitFolder(), file("text").c_str());
    EXPECT_TRUE(config.hasDocument());
    EXPECT_TRUE(config.loaded());
    EXPECT_EQ(value(config, "Logging/file/@level"), "explicit");
    EXPECT_EQ(value(config, "Logging/file"), "explicit");
    for (const char* source : sources)
        EXPECT_EQ(value(config, (std::string(source) + "/@at").c_str()), source);

    // Without the explicit folder (and with no file in the current folder) the
    // user's file is the last; without the user's, the all-users file.
    EXPECT_EQ(value(Config(kProduct, "Sub", "Toolbar"), "Logging/file/@level"), "user");
    fs::remove(user() + "/Toolbar.xml");
    EXPECT_EQ(value(Config(kProduct, "Sub", "Toolbar"), "Logging/file/@level"), "all");
    // A folder with a trailing separator is taken as it is.
    EXPECT_EQ(value(Config(kProduct, "Sub", "Toolbar", explicitFolder() + "/"), "Logging/file/@level"), "explicit");
}

TEST_F(ConfigTest, OnlyTheFirstSameNamedChildMerges) {
    write(explicitFolder(), "<r x='new' y='added'><a>3</a><b><c k='v'/></b>tail</r>");
    Config config(kProduct, "", "Toolbar", explicitFolder(), "<r x='old'>head<a>1</a><a>2</a><b/></r>");
    // The file's x replaces the old one and y is added, "tail" replaces "head", and the first a
    // turns from 1 into 3 while the second keeps 2. The b element stays empty although the file's
    // b has a child.
    EXPECT_EQ(configStr(config.document().root()->toString(0)),
              "<r x=\"new\" y=\"added\">\n"
              "  tail\n"
              "  <a>3</a>\n"
              "  <a>2</a>\n"
              "  <b/>\n"
              "</r>");
    EXPECT_EQ(value(config, "a"), "3");
}

TEST_F(ConfigTest, SourcesThatDoNotFitAreSkipped) {
    write(user(), "<Other><k>user</k></Other>");
    write(allUsers(), "no markup at all");
    write(explicitFolder(), "<Toolbar><k>explicit</k></Toolbar>");
    Config config(kProduct, "Sub", "Toolbar", explicitFolder(), "<Toolbar><k>text</k></Toolbar>");
    // The text fixes the root name as Toolbar, so the user's file with root Other is passed over,
    // as is the all-users file that is not XML.
    EXPECT_EQ(value(config, "k"), "explicit");

    // The first file read decides the root name; text that fails to parse
    // is no source.
    Config fromFiles(kProduct, "Sub", "Toolbar", explicitFolder(), "plain text");
    // Here the user's file is the first that parses, so Other becomes the root name and the
    // explicit folder's Toolbar file is the one left out.
    EXPECT_EQ(value(fromFiles, "k"), "user");

    // Nor is a file nested deeper than any reader takes.
    write(explicitFolder(), "<Deep><k>deep</k>" + vantorel::testing::nestedElements("a", kMaxXmlDepth) + "</Deep>",
          "Deep.xml");
    Config deep(kProduct, "None", "Deep", explicitFolder());
    EXPECT_FALSE(deep.hasDocument());

    Config nothing(kProduct, "None", "Missing");
    EXPECT_FALSE(nothing.hasDocument());
    EXPECT_FALSE(nothing.loaded());
    // The starting values differ from false and 0, so a failed lookup that reset its output would
    // be noticed.
    bool flag = true;
    int number = 7;
    EXPECT_FALSE(nothing.getBool("k", flag));
    EXPECT_FALSE(nothing.getInt("k", number));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7);
}

TEST_F(ConfigTest, TypedLookups) {
    Config config(kProduct, "", "Missing", explicitFolder(),
                  "<r><t>No</t><f>FALSE</f><z>0</z><e></e><y>yes</y><n>12abc</n><m>-5</m><x>abc</x>"
                  "<file level='debug'/></r>");
    // Only "No" and "FALSE" among these read as false; "0" and an empty element count as true.
    const struct {
        const char* key;
        bool value;
    } bools[] = {{"t", false}, {"f", false}, {"z", true}, {"e", true}, {"y", true}};
    for (const auto& c : bools) {
        // Starts as the opposite of the expected value, so a lookup that succeeds without writing
        // fails the check.
        bool out = !c.value;
        EXPECT_TRUE(config.getBool(c.key, out)) << c.key;
        EXPECT_EQ(out, c.value) << c.key;
    }
    bool untouched = true;
    EXPECT_FALSE(config.getBool("missing", untouched));
    EXPECT_TRUE(untouched);

    int number = 99;
    EXPECT_TRUE(config.getInt("n", number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(config.getInt("m", number));
    EXPECT_EQ(number, -5);
    // A key that exists counts as found even when its text holds no number: "abc" gives 0, just as
    // "12abc" gives its leading 12.
    EXPECT_TRUE(config.getInt("x", number));
    EXPECT_EQ(number, 0);

    EXPECT_EQ(value(config, "file/@level"), "debug");
    // Steps after an attribute are ignored, but a missing attribute is still not found.
    EXPECT_EQ(value(config, "file/@level/ignored/steps"), "debug");
    EXPECT_EQ(value(config, "file/@other/steps"), "<none>");
    // A trailing slash still finds the element, whose text is empty, whereas an empty key finds
    // nothing.
    EXPECT_EQ(value(config, "file/"), "");
    EXPECT_EQ(value(config, ""), "<none>");
    EXPECT_EQ(value(config, "r"), "<none>");  // the root's own name is not part of a key
}

} // namespace
