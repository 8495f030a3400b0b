#pragma once
// The pictures behind the plug-in's menu and toolbar icons. Each bitmap
// resource is the member "<number>.bmp" of "resource.zip" in the install
// folder (the environment variable CARTELLE_DATA); icon kinds map to
// resources through a fixed table.
//
// Failure: a missing variable, archive, member, or bytes the host does not
// take as a picture give the null icon (the item or button then has none).
// Thread: the user-interface thread (host icons are viewer state).

#include "host/AVMenu.h"
#include "toolkit/RefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::libacro {

// Bitmap resources that menus and toolbars name directly rather than
// through an icon kind.
inline constexpr int kMeasureLengthResource = 2052;
inline constexpr int kHideFlagResource = 2058;

// The bitmap resource of an icon kind; 2053 for a kind not in the table.
int toolbarBitmapResource(int kind);
// The host icon of a bitmap resource.
host::AVIcon loadBitmapResource(int resource);
// The bytes of the member of "resource.zip" in the install folder (however
// long the folder's name); false, with bytes untouched, for a missing
// variable, archive or member.
bool readResourceMember(const std::string& member, std::vector<std::uint8_t>& bytes);
// The host icon of an icon kind: loadBitmapResource(toolbarBitmapResource(kind)).
host::AVIcon loadToolbarBitmap(int kind);

// While one lives, readResourceMember takes every member from one reading of
// the archive (made at the first read), instead of opening the archive and
// decompressing it up to the member at each read: for the many icons of the
// menus and toolbar. Reads after it ends, or of another archive (the
// variable changed), open the archive afresh as before. Scopes may nest; the
// outermost one owns the reading. Thread: the user-interface thread.
class ResourceArchiveScope : toolkit::NonCopyable {
public:
    ResourceArchiveScope();
    ~ResourceArchiveScope();

private:
    bool owner_;
};

} // namespace vantorel::libacro
