// The save dialogs' proposed name and folder for a document, and the
// Protected Mode probe over the registry stand-in: tables of cases.
#include "webkit/DocumentLocation.h"
#include "webkit/ProtectedMode.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/Registry.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace vt = vantorel::testing;
using vantorel::toolkit::String;
using vantorel::webkit::splitDocumentLocation;

// Runs tables of cases through splitDocumentLocation and queryReaderProtectedMode, staging the
// environment, the host and the registry first so that the answers do not depend on the machine.
// The location cases read HOME and TMPDIR from a scratch folder, and the view cases add an open
// document whose window title changes between checks. The probe cases write a registry value, or
// none, before asking. avAppInitialize sets state shared by the whole process, so the tests that
// call it end with a default configuration for whatever runs next.
TEST(DocumentLocation, NamesFoldersOnlineAndTemporaryDocuments) {
    vt::TempFolder scratch("location");
    const std::string home = scratch.pathOf("home");
    std::filesystem::create_directories(home + "/Desktop");
    vt::ScopedEnv env;
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", scratch.pathOf("config"));
    // Only the text of this path matters, as the folder is not created. With TMPDIR set here,
    // "/tmp/site.pdf" counts as an ordinary document.
    env.set("TMPDIR", scratch.pathOf("scratch-tmp"));
    const std::string desktop = home + "/Desktop/";
    // Has no trailing slash, so a case can append "/x/site.pdf" to lie inside it or
    // "-other/site.pdf" to name a sibling that merely shares the prefix.
    const std::string systemTemp = scratch.pathOf("scratch-tmp");
    struct Case {
        std::string path;
        // A folder keeps its trailing slash, and an online document has an empty one. A temporary
        // document gets the desktop instead of its own folder.
        std::string name, folder;
        // The marker matches in either letter case and also behind a folder, but it needs the
        // space after its colon; without it the whole text is a file name.
        bool online;
    } cases[] = {
        {"/maps/site.pdf", "site.pdf", "/maps/", false},
        {"Online Documents: site.pdf", "site.pdf", "", true},
        {"online documents: site.pdf", "site.pdf", "", true},
        {"/maps/Online Documents: site.pdf", "site.pdf", "", true},
        {"/maps/Online Documents:site.pdf", "Online Documents:site.pdf", "/maps/", false},
        {"/maps/site.TmP", "site.TmP", desktop, false},
        {"/home/u/Temp/site.pdf", "site.pdf", desktop, false},
        {"/home/u/temporary/site.pdf", "site.pdf", desktop, false},
        {"C:\\Users\\u\\AppData\\Local\\temp\\site.pdf", "site.pdf", desktop, false},
        {"/home/u/contemp/site.pdf", "site.pdf", "/home/u/contemp/", false},
        {systemTemp + "/x/site.pdf", "site.pdf", desktop, false},
        {systemTemp + "-other/site.pdf", "site.pdf", systemTemp + "-other/", false},
        {"/tmp/site.pdf", "site.pdf", "/tmp/", false},
    };
    for (const Case& c : cases) {
        const vantorel::webkit::DocumentLocation location = splitDocumentLocation(String(c.path));
        EXPECT_EQ(location.name.toStdString(), c.name) << c.path;
        EXPECT_EQ(location.folder.toStdString(), c.folder) << c.path;
        EXPECT_EQ(location.online, c.online) << c.path;
    }
    // Without a desktop a temporary document keeps its folder.
    std::filesystem::remove(home + "/Desktop");
    EXPECT_EQ(splitDocumentLocation(String("/data/Temp/site.pdf")).folder, String("/data/Temp/"));
}

TEST(DocumentLocation, ATemporaryDocumentInAViewIsNamedByItsWindowTitle) {
    host::avAppInitialize(host::AppConfig{});
    vt::TempFolder scratch("location-view");
    std::filesystem::create_directories(scratch.pathOf("Temp"));
    // A one-page document that counts as temporary both by its Temp folder and by its .tmp
    // extension.
    const std::string pdf = pdfgeo_test::writePdf(scratch, "Temp/a1b2.tmp",
                                                  {"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
    const host::AVDoc view = host::driver::open(pdf);
    // The title is cut at the first " - ", so "Survey - a - b" gives "Survey" and not "Survey -
    // a". A hyphen without spaces cuts nothing.
    for (const auto& [title, name] : {std::pair<std::string, std::string>{"Survey - Viewer", "Survey"},
                                      {"Survey - a - b", "Survey"},
                                      {"Survey-plain", "Survey-plain"}}) {
        host::avWindowSetTitle(host::avDocGetWindow(view), title);
        EXPECT_EQ(splitDocumentLocation(String(pdf), view).name.toStdString(), name) << title;
        // An ordinary document keeps its file name.
        EXPECT_EQ(splitDocumentLocation(String("/maps/site.pdf"), view).name, String("site.pdf"));
    }
    host::avAppInitialize(host::AppConfig{});
}

TEST(ProtectedMode, FollowsTheHostVersionAndTheReadersPrivilegedValue) {
    vt::TempFolder scratch("protected-mode");
    struct Case {
        // Version 9 gives false even with a value of 1. From 10 on the mode is on unless the value
        // is an integer zero: the text "0" and four zero bytes leave it on.
        int version;
        std::optional<platform::RegistryValue> value;  // none: no key at all
        bool protectedMode;
    } cases[] = {
        {9, platform::RegistryValue::int32(1), false},
        {9, std::nullopt, false},
        {10, std::nullopt, true},
        {10, platform::RegistryValue::int32(0), false},
        {10, platform::RegistryValue::int32(1), true},
        {11, platform::RegistryValue::int32(0), false},
        {11, platform::RegistryValue::int32(7), true},
        {11, platform::RegistryValue::text("0"), true},
        {11, platform::RegistryValue::bytes(std::string(4, '\0')), true},
    };
    int round = 0;
    for (const Case& c : cases) {
        vt::ScopedEnv env;
        // A fresh directory for each round keeps a value written by an earlier row from answering
        // for a later one.
        env.set("VANTOREL_REGISTRY_DIR", scratch.pathOf("registry-" + std::to_string(++round)));
        host::AppConfig config;
        config.majorVersion = c.version;
        host::avAppInitialize(config);
        if (c.value) {
            // The value sits under this version's key only.
            platform::RegistryKey key;
            // Version 10 gives the key "Software\Adobe\Acrobat Reader\10.0\Privileged".
            const std::string path = "Software\\Adobe\\Acrobat Reader\\" + std::to_string(c.version) + ".0\\Privileged";
            ASSERT_EQ(key.create(platform::Hive::CurrentUser, path), platform::RegistryStatus::Ok);
            ASSERT_EQ(key.writeValue("bProtectedMode", *c.value), platform::RegistryStatus::Ok);
        }
        EXPECT_EQ(vantorel::webkit::queryReaderProtectedMode(), c.protectedMode) << c.version << " #" << round;
    }
    // A value under another version's key does not count.
    vt::ScopedEnv env;
    env.set("VANTOREL_REGISTRY_DIR", scratch.pathOf("registry-other"));
    platform::RegistryKey key;
    ASSERT_EQ(key.create(platform::Hive::CurrentUser, "Software\\Adobe\\Acrobat Reader\\10.0\\Privileged"),
              platform::RegistryStatus::Ok);
    ASSERT_EQ(key.writeValue("bProtectedMode", platform::RegistryValue::int32(0)), platform::RegistryStatus::Ok);
    host::AppConfig config;
    // The zero stored under 10.0 would turn the mode off if it were read; a host of version 11 has
    // no key here and so gets the default, true.
    config.majorVersion = 11;
    host::avAppInitialize(config);
    EXPECT_TRUE(vantorel::webkit::queryReaderProtectedMode());
    host::avAppInitialize(host::AppConfig{});
}

} // namespace
