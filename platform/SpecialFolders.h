#pragma once
// Where the folders that Windows names "special" are on this system.
//
// - LocalAppData: "$XDG_DATA_HOME", else "~/.local/share";
// - CommonAppData: "<prefix>/share/vantorel/common-appdata";
// - CommonFiles: "<prefix>/share/vantorel/common-files";
// - Temp: "$TMPDIR", else "/tmp";
// where <prefix> is the installation prefix: "$VANTOREL_PREFIX", else "/usr/local".
// "~" is "$HOME", else the home folder of the user's password entry.
//
// Empty environment variables count as unset, and so do relative XDG ones (as
// the XDG base-directory rules say). Paths have no trailing '/' (except the
// root folder itself). Nothing is created.

#include <string>

namespace platform {

enum class SpecialFolder { LocalAppData, CommonAppData, CommonFiles, Temp };

std::string specialFolderPath(SpecialFolder folder);

// The installation prefix described above.
std::string installPrefix();

// The user's home folder as described above; empty when there is none.
std::string homeFolder();

// The user's desktop folder: XDG_DESKTOP_DIR of "user-dirs.dirs" in the XDG
// configuration folder ("$XDG_CONFIG_HOME", else "~/.config"), "$HOME" in it
// replaced by the home folder, when it names an absolute path; else
// "~/Desktop" when that folder exists; else empty.
std::string desktopFolder();

// The value of an environment variable; empty when it is unset.
std::string environmentValue(const char* name);

// The path without trailing '/' (but "/" stays).
std::string normalizeFolderPath(std::string path);

// The path of a file or folder below a folder, with one '/' between them.
std::string pathBelow(const std::string& folder, const std::string& relative);

} // namespace platform
