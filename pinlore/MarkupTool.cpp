#include "pinlore/MarkupTool.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/PlotwiseCalls.h"
#include "plugin/libacro/AVDocManager.h"
#include "plugin/libacro/HostLookups.h"

#include <set>

namespace vantorel::pinlore {

namespace {

// The identity texts handed to geo: one stable address per tool name, so
// that geo's identity comparison tells tools apart and knows a tool again.
const char* markupToolIdentity(const std::string& name) {
    static std::set<std::string> names;
    return names.insert(name).first->c_str();
}

const char*& activeMarkupToolIdentity() {
    static const char* identity = markupToolIdentity("");
    return identity;
}

void makeDefaultToolActive() {
    const host::AVTool hand = host::avAppGetDefaultTool();
    const host::AVToolProcs procs = host::avToolGetProcs(hand);
    const bool persistent = procs.persistent ? procs.persistent(hand, procs.clientData) : true;
    host::avAppSetActiveTool(hand, persistent);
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

bool activateMarkupTool(host::AVDoc, const std::string& toolName) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(toolName));
    if (!tool) {
        showTranslatedNotice("The application cannot initialize tool: ", toolName + ".");
        return false;
    }
    host::avAppSetActiveTool(tool, false);
    activeMarkupToolIdentity() = markupToolIdentity(toolName);
    const plotwise::notification::ToolHooks hooks = markupToolHooks();
    geo::call<29>(hooks.cancel, hooks.mouseMove, hooks.click, hooks.rightClick, hooks.keyDown, hooks.tag);
    host::AVToolProcs procs = host::avToolGetProcs(tool);
    procs.deactivate = &markupToolDeactivate;
    host::avToolSetProcs(tool, procs);
    markupToolArmed = 1;
    return true;
}

void markupToolDeactivate(host::AVTool, void*) { geo::call<30>(); }

void markupHooksCancel() {
    geo::call<30>();
    makeDefaultToolActive();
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
    makeDefaultToolActive();
    return true;
}

bool pageHas3dFlag(geokit::GeoPage& page) {
    static const bool kHas3d = true;
    static const bool kNo3d = false;
    const toolkit::String key(kPageHas3dKey);
    if (const void* kept = page.properties().find(key))
        return *static_cast<const bool*>(kept);
    const bool& answer = anyMapframeIs3D(page) ? kHas3d : kNo3d;
    page.properties().put(key, const_cast<bool*>(&answer));
    return answer;
}

} // namespace vantorel::pinlore
