#pragma once
// Who runs the process.

#include <string>

namespace platform {

// The login name of the effective user from the password database, else
// "$USER", else the empty text.
std::string userName();

} // namespace platform
