/*
 * Asks the password database for the effective user's login name and turns to the environment when
 * the lookup fails or finds no entry.
 */
#include "platform/UserIdentity.h"

#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string userName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    // The name points into buffer; the returned string copies it.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return environmentValue("USER");
}

} // namespace platform
