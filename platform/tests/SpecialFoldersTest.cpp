/*
 * Checks how folder paths and the login name are found from environment variables, the system's
 * user database and a user-dirs file. The table-driven tests give each row a ScopedEnv of its own
 * inside the loop, set it, and only then ask for the folders. Where the right answer depends on
 * the machine, the expected value comes from a shell command that runs before the environment is
 * changed.
 */
#include "platform/SpecialFolders.h"
#include "platform/UserIdentity.h"

#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace platform;
using vantorel::testing::runCommand;
using vantorel::testing::ScopedEnv;

TEST(SpecialFolders, FollowTheEnvironment) {
    struct Case {
        // The inputs keep an unset variable (std::nullopt) apart from one set to "", and rows
        // three and four expect the same defaults for both. A relative XDG_DATA_HOME is passed
        // over like an empty one. Trailing slashes go, so "/opt/v///" gives "/opt/v/share/...",
        // but "/" stays "/" and must not lead to a doubled slash.
        std::optional<std::string> xdgData, home, prefix, tmpdir;
        std::string localAppData, commonAppData, commonFiles, temp;
    } cases[] = {
        {"/data", "/h", "/opt/v", "/scratch",
         "/data", "/opt/v/share/vantorel/common-appdata", "/opt/v/share/vantorel/common-files", "/scratch"},
        {std::nullopt, "/home/u/", "/opt/v///", "/scratch/",
         "/home/u/.local/share", "/opt/v/share/vantorel/common-appdata", "/opt/v/share/vantorel/common-files",
         "/scratch"},
        {"", "/h", "", "",
         "/h/.local/share", "/usr/local/share/vantorel/common-appdata", "/usr/local/share/vantorel/common-files",
         "/tmp"},
        {"relative/data", "/h", std::nullopt, std::nullopt,
         "/h/.local/share", "/usr/local/share/vantorel/common-appdata", "/usr/local/share/vantorel/common-files",
         "/tmp"},
        {"/", "/h", "/", "/", "/", "/share/vantorel/common-appdata", "/share/vantorel/common-files", "/"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        // All four variables are set in every row, so that values from the tester's own session
        // cannot decide a result.
        env.set("XDG_DATA_HOME", c.xdgData);
        env.set("HOME", c.home);
        env.set("VANTOREL_PREFIX", c.prefix);
        env.set("TMPDIR", c.tmpdir);
        EXPECT_EQ(specialFolderPath(SpecialFolder::LocalAppData), c.localAppData);
        EXPECT_EQ(specialFolderPath(SpecialFolder::CommonAppData), c.commonAppData);
        EXPECT_EQ(specialFolderPath(SpecialFolder::CommonFiles), c.commonFiles);
        EXPECT_EQ(specialFolderPath(SpecialFolder::Temp), c.temp);
    }
}

TEST(SpecialFolders, HomeComesFromThePasswordEntryWithoutHOME) {
    // The sixth colon-separated field of a password entry is the home directory.
    const std::string line = runCommand("getent passwd \"$(id -u)\" | cut -d: -f6").output;
    ASSERT_FALSE(line.empty());
    std::string expected = normalizeFolderPath(line.substr(0, line.find('\n')));

    ScopedEnv env;
    env.set("HOME", std::nullopt);
    // XDG_DATA_HOME would win over the home folder, so it has to go as well.
    env.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(homeFolder(), expected);
    // Joining can double a slash: a home of "/" gives "//.local/share", hence the second
    // normalising.
    EXPECT_EQ(specialFolderPath(SpecialFolder::LocalAppData), normalizeFolderPath(expected + "/.local/share"));
}

TEST(UserIdentity, IsTheLoginNameOfTheEffectiveUser) {
    const vantorel::testing::CommandResult id = runCommand("id -un");
    ASSERT_TRUE(id.ok());

    ScopedEnv env;
    // A wrong USER makes the test fail if the name is taken from the environment instead of the
    // effective user.
    env.set("USER", "someone-else");
    EXPECT_EQ(userName(), id.output.substr(0, id.output.find('\n')));
}

TEST(SpecialFolders, DesktopFromUserDirsElseAnExistingHomeDesktop) {
    struct Case {
        const char* userDirs;  // null: no user-dirs.dirs
        bool homeDesktop;      // "~/Desktop" exists
        const char* expected;  // below the scratch home ("~"), "" for none
    } cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", false, "~/Schreibtisch"},
        {"  XDG_DESKTOP_DIR=\"/srv/desk/\"\n", true, "/srv/desk"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", true, "~/Desktop"},
        {"XDG_DESKTOP_DIR=\"relative\"\n", true, "~/Desktop"},
        {nullptr, true, "~/Desktop"},
        {nullptr, false, ""},
    };
    int round = 0;
    for (const Case& c : cases) {
        vantorel::testing::TempFolder folder("desktop");
        const std::string home = folder.pathOf("home" + std::to_string(++round));
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        if (c.homeDesktop) {
            ASSERT_EQ(mkdir((home + "/Desktop").c_str(), 0700), 0);
        }
        // Without a file the row still points XDG_CONFIG_HOME into the scratch folder, so the
        // tester's own user-dirs.dirs is not picked up.
        if (c.userDirs)
            folder.write("config/user-dirs.dirs", c.userDirs);
        ScopedEnv env;
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", folder.pathOf("config"));
        std::string expected = c.expected;
        // An empty expectation does not compare equal to "~" and stays empty; "~/Desktop" becomes
        // the scratch home followed by "/Desktop".
        if (expected.compare(0, 1, "~") == 0)
            expected = home + expected.substr(1);
        EXPECT_EQ(desktopFolder(), expected) << (c.userDirs ? c.userDirs : "(no file)");
    }
}
