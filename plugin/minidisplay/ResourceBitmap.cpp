#include "plugin/minidisplay/ResourceBitmap.h"

#include "plugin/menus/ToolbarBitmaps.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdint>
#include <exception>
#include <vector>

namespace vantorel::plugin {

bool loadResourceBitmap(const std::string& name, wxBitmap& picture) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!libacro::readResourceMember(name, bytes) || bytes.empty())
            return false;
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        wxImage image;
        {
            // A damaged picture is a failure to report to the caller, not a
            // message box of wx's own.
            wxLogNull quiet;
            if (!image.LoadFile(stream, wxBITMAP_TYPE_BMP) || !image.IsOk())
                return false;
        }
        const wxBitmap made(image, wxBITMAP_SCREEN_DEPTH);
        if (!made.IsOk())
            return false;
        picture = made;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vantorel::plugin
