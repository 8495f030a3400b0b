/*
 * Lends a host annotation tool to markup placement: activation makes it the view's tool, installs
 * pinlore's hooks in geo and arms the flag that the annotation-added handler consumes. Geo's
 * default hooks return through entry 30 when the tool is deactivated, when it is cancelled or when
 * a click lands on a page with a 3-D map frame; the last two also select the host's default tool.
 */
#include "pinlore/MarkupTool.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/PlotwiseCalls.h"

#include <set>

namespace vantorel::pinlore {

namespace {

// The identity texts handed to geo: one stable address per tool name, so
// that geo's identity comparison tells tools apart and knows a tool again.
const char* markupToolIdentity(const std::string& name) {
    static std::set<std::string> names;
    // Inserting a known name returns the element already there, so "Square" gives the same address
    // each time. Set elements do not move when others are added, and none is erased, so the
    // pointers handed out stay valid.
    return names.insert(name).first->c_str();
}

const char*& activeMarkupToolIdentity() {
    static const char* identity = markupToolIdentity("");
    return identity;
}

// The host's default tool as the view's tool; it has no persistence
// procedure of its own, so it stays until another tool is chosen.
void makeDefaultToolActive(host::AVDoc view) {
    host::avDocSetActiveTool(view, host::avAppGetDefaultTool(), true);
}

bool anyMapframeIs3D(const geokit::GeoPage& page) {
    for (uint32_t i = 0; i < page.mapframeCount(); ++i)
        if (page.mapframe(i).is3D())
            return true;
    return false;
}

} // namespace

void showTranslatedNotice(const std::string& messageId, const std::string& suffix) {
    const std::string text = geo::call<33>(messageId.c_str()) + suffix;
    geo::call<35>(text.c_str());
}

plotwise::notification::ToolHooks markupToolHooks() {
    plotwise::notification::ToolHooks hooks;
    hooks.cancel = &markupHooksCancel;
    hooks.click = &markupHooksClick;
    hooks.tag = activeMarkupToolIdentity();
    return hooks;
}

bool activateMarkupTool(host::AVDoc view, const std::string& toolName) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(toolName));
    if (!tool) {
        showTranslatedNotice("The application cannot initialize tool: ", toolName + ".");
        return false;
    }
    host::avDocSetActiveTool(view, tool, false);
    // Follows the tool switch because an outgoing markup tool's deactivate procedure restores
    // geo's default hooks, which would undo hooks installed earlier.
    installMarkupHooks(tool, toolName);
    markupToolArmed = 1;
    return true;
}

void installMarkupHooks(host::AVTool tool, const std::string& toolName) {
    // Must precede markupToolHooks(), which copies this pointer into the table's tag.
    activeMarkupToolIdentity() = markupToolIdentity(toolName);
    const plotwise::notification::ToolHooks hooks = markupToolHooks();
    geo::call<29>(hooks.cancel, hooks.mouseMove, hooks.click, hooks.rightClick, hooks.keyDown, hooks.tag);
    host::avToolSetDeactivateProc(tool, &markupToolDeactivate);
}

void markupToolDeactivate(host::AVTool, void*) { geo::call<30>(); }

void markupHooksCancel() {
    geo::call<30>();
    makeDefaultToolActive(host::avAppGetActiveDoc());
}

bool markupHooksClick(host::AVPageView view, libacro::CursorLocation&, std::uint32_t, int, void*) {
    libacro::AVDocManager* manager = nullptr;
    if (!geo::call<21>(&manager) || !manager)
        return false;
    acrokit::PdflGeoPage* page = libacro::geoPageForPageView(*manager, view);
    if (!page || !pageHas3dFlag(*page))
        return false;
    showTranslatedNotice("Pinlores are not supported on 3D map frames.");
    geo::call<30>();
    makeDefaultToolActive(host::avPageViewGetAVDoc(view));
    return true;
}

bool pageHas3dFlag(geokit::GeoPage& page) {
    static const bool kHas3d = true;
    static const bool kNo3d = false;
    const toolkit::String key(kPageHas3dKey);
    if (const void* kept = page.properties().find(key))
        return *static_cast<const bool*>(kept);
    // Both operands are static objects of one type, so the reference binds to one of them and not
    // to a temporary. Its address is never null, which lets a kept false be told from no answer
    // yet.
    const bool& answer = anyMapframeIs3D(page) ? kHas3d : kNo3d;
    page.properties().put(key, const_cast<bool*>(&answer));
    return answer;
}

} // namespace vantorel::pinlore
