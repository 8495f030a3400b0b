#include "ruskel/tests/support/DesktopUser.h"

#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace vantorel::ruskel::testing {

namespace fs = std::filesystem;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

DesktopUser::DesktopUser() : folder_("desktop-user") { fs::create_directories(work("")); }

std::string DesktopUser::install() const {
    const CommandResult installed = runCommand(shellQuoted(VANTOREL_CMAKE_COMMAND) + " --install " +
                                               shellQuoted(VANTOREL_BUILD_DIR) + " --prefix " +
                                               shellQuoted(stage()) + " 2>&1");
    return installed.ok() ? std::string() : "cmake --install failed:\n" + installed.output;
}

CommandResult DesktopUser::run(const std::string& command) const {
    return runCommand("env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION "
                      "-u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID "
                      "-u VANTOREL_PREFIX -u VANTOREL_COMMON_DIR -u VANTOREL_REGISTRY_DIR -u VANTOREL_HKLM_DIR "
                      "HOME=" + shellQuoted(folder_.pathOf("home")) +
                      " XDG_DATA_HOME=" + shellQuoted(dataHome()) +
                      " XDG_CONFIG_HOME=" + shellQuoted(folder_.pathOf("config")) +
                      " GSETTINGS_BACKEND=memory sh -c " +
                      shellQuoted(command) + " 2>&1");
}

void DesktopUser::scriptViewer(const std::string& script) const {
    fs::rename(bin() + "/hostrun", bin() + "/hostrun-installed");
    const std::string wrapper = folder_.write(
        "stage/bin/hostrun", "#!/bin/sh\nexec \"$(dirname \"$0\")/hostrun-installed\" --script " +
                                 shellQuoted(script) + " ${VIEWER_STAYS:+--interactive} \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_exec, fs::perm_options::add);
}

std::vector<std::string> DesktopUser::workingFolders() const {
    std::vector<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(workingRoot(), error))
        if (fs::exists(entry.path() / "manifest.kvx"))
            folders.push_back(entry.path().string());
    return folders;
}

std::string exportedPackage(const DesktopUser& user, const std::string& markedMap) {
    const CommandResult kml = vantorel::testing::writeOgrPoints(
        user.work("points.kml"), vantorel::testing::kOgrKml, vantorel::testing::kTwoPointsOnSampleMap);
    EXPECT_TRUE(kml.ok()) << kml.output;
    fs::copy_file(user.stage() + "/share/vantorel/samples/sample-utm33.pdf", user.work("map.pdf"));
    const std::string script = user.write("export.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                            "choose $SCRIPT_DIR/points.kml\n"
                                                            "menu PXRW:KrlqImportData\n"
                                                            "answer OK in Features\n"
                                                            "show docs\n"
                                                            "expect \"2 annotations on the page\"\n"
                                                            "choose $SCRIPT_DIR/shared.twz\n"
                                                            "menu PXRW:KrlqExpData\n"
                                                            "answer OK in \"Select Annotation Types\"\n" +
                                                            (markedMap.empty() ? std::string()
                                                                               : "save-as \"" + markedMap + "\"\n"));
    const CommandResult exported = user.run(shellQuoted(user.bin() + "/hostrun") + " --script " + shellQuoted(script));
    EXPECT_EQ(0, exported.status) << exported.output;
    return user.work("shared.twz");
}

} // namespace vantorel::ruskel::testing
