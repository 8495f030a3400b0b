#include "platform/SpecialFolders.h"
#include "platform/UserIdentity.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace platform;
using namespace platform::test;

TEST(SpecialFolders, FollowTheEnvironment) {
    struct Case {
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
    FILE* pipe = popen("getent passwd \"$(id -u)\" | cut -d: -f6", "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096] = {};
    bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    std::string expected = normalizeFolderPath(std::string(line, strcspn(line, "\n")));

    ScopedEnv env;
    env.set("HOME", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(homeFolder(), expected);
    EXPECT_EQ(specialFolderPath(SpecialFolder::LocalAppData), normalizeFolderPath(expected + "/.local/share"));
}

TEST(UserIdentity, IsTheLoginNameOfTheEffectiveUser) {
    FILE* pipe = popen("id -un", "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);

    ScopedEnv env;
    env.set("USER", "someone-else");
    EXPECT_EQ(userName(), std::string(line, strcspn(line, "\n")));
}
