#pragma once
// The pictures of the markup buttons and items: bitmap resource n is the
// file "<n>.bmp" in the plug-in's icon folder (the "icons" folder beside the
// module, staged with it).
//
// Failure: no folder set, a missing file or bytes the host does not take
// as a picture give the null icon (the button or item then has none).
// Thread: the host's user-interface thread only (host icons are viewer
// state; the folder is set once at initialisation).

#include "host/AVMenu.h"

#include <string>

namespace vantorel::pinlore {

// The folder holding the pictures; empty until set.
void setMarkupIconFolder(const std::string& folder);
const std::string& markupIconFolder();
// The "icons" folder beside the loaded module file that holds this code;
// empty when the module's path cannot be found.
std::string moduleIconFolder();
// The host icon of bitmap resource `id`.
host::AVIcon loadMarkupIcon(int id);

} // namespace vantorel::pinlore
