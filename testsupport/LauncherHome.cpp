#include "testsupport/LauncherHome.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vantorel::testing {

LauncherHome::LauncherHome(const std::string& program) : TempFolder("ruskel"), program_(program) {
    std::filesystem::create_directories(pathOf("bin"));
    setOpenerStatus(0);
}

std::string LauncherHome::root() const { return pathOf("data/Vantorel Technologies/Vantorel Suite"); }

std::vector<std::string> LauncherHome::workingFolders() const {
    std::vector<std::string> folders;
    // The root may not exist yet, and directory_iterator would throw on it.
    if (!std::filesystem::exists(root()))
        return folders;
    for (const auto& entry : std::filesystem::directory_iterator(root()))
        if (entry.is_directory())
            folders.push_back(entry.path().string());
    // Directory iteration has no set order, so sorting makes the result repeatable.
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<std::string> LauncherHome::opened() const {
    std::vector<std::string> lines;
    std::ifstream in(pathOf("opened.txt"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void LauncherHome::setOpenerStatus(int status) {
    // The target is an argument to printf and not its format, so a '%' or backslash in it is
    // recorded as it stands. opened.txt is not cleared here: targets recorded under an earlier
    // status remain.
    const std::string script = write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " +
                                                         shellQuoted(pathOf("opened.txt")) + "\nexit " +
                                                         std::to_string(status) + "\n");
    // The shell passes over a file on PATH that lacks the execute permission.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

CommandResult LauncherHome::run(const std::vector<std::string>& arguments, const std::string& extra,
                                const std::string& folder) const {
    const std::string inFolder = folder.empty() ? std::string() : "cd " + shellQuoted(folder) + " && ";
    return runCommand(inFolder + command(arguments, extra, false) + " 2>&1");
}

std::string LauncherHome::command(const std::vector<std::string>& arguments, const std::string& extra,
                                  bool display) const {
    std::string text = display ? "env -u WAYLAND_DISPLAY" : "env -u DISPLAY -u WAYLAND_DISPLAY";
    // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can choose another translation, so all
    // three are unset for LANG to decide.
    text += " -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8";
    // "$PATH" is left for the shell to expand, which keeps the system's tools within reach behind
    // bin. extra comes after these settings, so an assignment in it replaces one of the same name
    // here.
    text += " HOME=" + shellQuoted(path()) + " XDG_DATA_HOME=" + shellQuoted(pathOf("data")) +
            " XDG_CONFIG_HOME=" + shellQuoted(pathOf("config")) + " VANTOREL_PREFIX=" + shellQuoted(pathOf("prefix")) +
            " PATH=" + shellQuoted(pathOf("bin")) + ":\"$PATH\" " + extra + " " + shellQuoted(program_);
    for (const std::string& argument : arguments)
        text += " " + shellQuoted(argument);
    return text;
}

std::vector<std::string> launcherBoxes(const std::string& output) {
    std::vector<std::string> boxes;
    const std::string opening = "message box \"Vantorel Collaboration Launcher\": ";
    const std::string closing = " -> OK\n";
    // Each search resumes where the last box ended, and a box may span several lines because its
    // end is the closing text, not a newline. An opening without a closing ends the search.
    for (size_t at = output.find(opening); at != std::string::npos; at = output.find(opening, at)) {
        at += opening.size();
        const size_t end = output.find(closing, at);
        if (end == std::string::npos)
            break;
        boxes.push_back(output.substr(at, end - at));
        at = end;
    }
    return boxes;
}

} // namespace vantorel::testing
