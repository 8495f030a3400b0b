#pragma once
// Named pictures of the install folder's "resource.zip" (the folder is the
// environment variable CARTELLE_DATA, read however long it is), decoded as
// BMP into bitmaps of the screen's depth.
//
// Failure: a missing variable, archive or member, bytes that are not a BMP
// picture, or any exception on the way answer false and leave the picture
// as it was. Thread: the user-interface thread (it makes wx bitmaps).

#include <string>

class wxBitmap;

namespace vantorel::plugin {

// Reads the member called name into picture; true on success.
bool loadResourceBitmap(const std::string& name, wxBitmap& picture);

} // namespace vantorel::plugin
