#include "toolkit/ProductInfo.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace vantorel::toolkit;
using platform::Hive;
using platform::RegistryKey;
using platform::RegistryStatus;
using platform::RegistryValue;

namespace {

TEST(ProductInfoTest, StoresWhatThePlugInSetsAndHandsItOut) {
    EXPECT_EQ(ProductInfo::company(), "Vantorel Technologies");
    ProductInfo::setProductName("Vantorel Toolbar");
    ProductInfo::setEditionName("Pro \u00e9dition");
    ProductInfo::setWebLink1("https://store.example/buy");
    ProductInfo::setWebLink2("https://support.example/request");
    ProductInfo::setWebLink3("https://sales.example/contact");
    EXPECT_EQ(ProductInfo::productName(), "Vantorel Toolbar");
    EXPECT_EQ(ProductInfo::editionName(), "Pro \u00e9dition");
    EXPECT_EQ(ProductInfo::webLink1(), "https://store.example/buy");
    EXPECT_EQ(ProductInfo::webLink2(), "https://support.example/request");
    EXPECT_EQ(ProductInfo::webLink3(), "https://sales.example/contact");

    // Each getter hands out its own reference: changing it leaves the record alone.
    String name = ProductInfo::productName();
    name += " changed";
    EXPECT_EQ(ProductInfo::productName(), "Vantorel Toolbar");
    ProductInfo::setProductName("");
    EXPECT_TRUE(ProductInfo::productName().isEmpty());
}

class InstallPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        env_.set("VANTOREL_REGISTRY_DIR", folder_.path());
    }

    void registerProduct(const std::string& product, const RegistryValue& value) {
        RegistryKey key;
        ASSERT_EQ(key.create(Hive::LocalMachine, "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\" + product),
                  RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("InstallPath", value), RegistryStatus::Ok);
    }

    static String executableFolder() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/").c_str();
    }

    vantorel::testing::TempFolder folder_;
    vantorel::testing::ScopedEnv env_;
};

TEST_F(InstallPathTest, RegisteredFolderEndsWithOneSeparator) {
    struct Case {
        const char* stored;
        const char* result;
    } cases[] = {
        {"C:\\Program Files\\X\\", "C:\\Program Files\\X\\"},
        {"C:/X", "C:/X/"},
        {"/opt/vantorel/", "/opt/vantorel/"},
        {"/opt/vantorel", "/opt/vantorel/"},
        {"/opt/\u00e9t\u00e9", "/opt/\u00e9t\u00e9/"},
    };
    for (const Case& c : cases) {
        registerProduct("Vantorel Toolbar", RegistryValue::text(registryTextBytes(c.stored)));
        EXPECT_EQ(ProductInfo::installPath("Vantorel Toolbar"), c.result) << c.stored;
    }
    // The lookup takes the product it is given, not the running one.
    registerProduct("Other Product", RegistryValue::text(registryTextBytes("/srv/other")));
    EXPECT_EQ(ProductInfo::installPath("Other Product"), "/srv/other/");
}

TEST_F(InstallPathTest, WithoutAUsableValueTheExecutableFolderIsUsed) {
    const String fallback = executableFolder();
    ASSERT_TRUE(fallback.endsWith("/"));
    EXPECT_EQ(ProductInfo::installPath("Not Installed"), fallback);

    const RegistryValue unusable[] = {
        RegistryValue::text(registryTextBytes("")),
        RegistryValue::bytes(registryTextBytes("/opt/vantorel")),
        RegistryValue::int32(1),
        // 261 units with the terminator do not fit the 522-byte buffer.
        RegistryValue::text(registryTextBytes(String(261, 'a'))),
    };
    for (const RegistryValue& value : unusable) {
        registerProduct("Vantorel Toolbar", value);
        EXPECT_EQ(ProductInfo::installPath("Vantorel Toolbar"), fallback) << value.data.size();
    }
    // 260 units and the terminator just fit.
    registerProduct("Vantorel Toolbar", RegistryValue::text(registryTextBytes(String(259, 'a') + "/")));
    EXPECT_EQ(ProductInfo::installPath("Vantorel Toolbar"), String(259, 'a') + "/");
}

TEST_F(InstallPathTest, TheMachineHiveIsOnlyRead) {
    const std::string file = platform::registryHiveFile(Hive::LocalMachine);
    EXPECT_EQ(ProductInfo::installPath("Not Installed"), executableFolder());
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Run from a folder whose path is far longer than 260 bytes, the program
// still finds its whole folder. The test starts a hard link of this test
// program there and asks that copy for the folder.
TEST_F(InstallPathTest, ExecutableFolderIsNotCutShort) {
    if (std::getenv("VANTOREL_INSTALL_PATH_PROBE")) {
        std::printf("installPath=%s\n", ProductInfo::installPath("Not Installed").c_str());
        return;
    }
    namespace fs = std::filesystem;
    fs::path deep = folder_.path();
    for (int i = 0; i < 6; ++i)
        deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path program = deep / "probe";
    std::error_code linkError;
    fs::create_hard_link(self, program, linkError);
    if (linkError)
        fs::copy_file(self, program);
    env_.set("VANTOREL_INSTALL_PATH_PROBE", "1");

    const std::string command =
        vantorel::testing::shellQuoted(program.string()) + " --gtest_filter=InstallPathTest.ExecutableFolderIsNotCutShort";
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(command);
    EXPECT_TRUE(run.ok());
    const std::string& output = run.output;
    const std::string expected = "installPath=" + deep.string() + "/\n";
    ASSERT_GT(deep.string().size(), 300u);
    EXPECT_NE(output.find(expected), std::string::npos) << output;
}

} // namespace
