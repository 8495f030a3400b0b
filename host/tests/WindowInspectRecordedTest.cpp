// The script's window actions without a display: none has anything to act
// on, and each says why instead of failing silently or hanging.
#include "host/AVApp.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"
#include "host/WindowSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace host;

namespace {

TEST(WindowInspectRecorded, WithoutDisplayEveryActionSaysSo) {
    ::unsetenv("DISPLAY");
    AppConfig config;
    config.windows = true;
    avAppInitialize(config);
    ASSERT_FALSE(windowsAvailable());

    EXPECT_TRUE(inspectForeignWindows().empty());
    EXPECT_EQ(renderWindows({}), "no windows\n");
    std::string error;
    EXPECT_FALSE(answerModalWindow("gtk-ok", &error));
    EXPECT_EQ(error, "no windows: no display");
    error.clear();
    EXPECT_FALSE(typeIntoFocusedField("text", &error));
    EXPECT_EQ(error, "no windows: no display");
    error.clear();
    EXPECT_FALSE(fillWindowField("Locate map.pdf", 1, "text", &error));
    EXPECT_EQ(error, "no windows: no display");
    error.clear();
    EXPECT_FALSE(pressWindowButton("Locate map.pdf", "GO", &error));
    EXPECT_EQ(error, "no windows: no display");
    std::string title;
    EXPECT_FALSE(closeTopModalWindow(&title));
    EXPECT_FALSE(snapshotApplicationWindow("/nonexistent/never-written.png", &error));
    EXPECT_EQ(error, "no display: no picture can be taken");
    error.clear();
    EXPECT_FALSE(snapshotWindow("/nonexistent/never-written.png", "Locate map.pdf", &error));
    EXPECT_EQ(error, "no display: no picture can be taken");
    // The session a person would take over ends at once.
    EXPECT_EQ(gtkViewWindowsRunUntilClosed(), SessionEnd::NoWindows);
    avAppInitialize(AppConfig{});
}

} // namespace
