#include "plugin/notification/ToolHooks.h"

namespace plotwise::notification {

namespace {
// The default table's tag.
constexpr char kDefaultTag[] = "";
} // namespace

const ToolHooks defaultToolHooks{nullptr, nullptr, nullptr, nullptr, nullptr, kDefaultTag};
ToolHooks currentToolHooks{nullptr, nullptr, nullptr, nullptr, nullptr, kDefaultTag};

void activateToolCallbacks(const ToolHooks& hooks) {
    if (hooks.tag == currentToolHooks.tag)
        return;
    // Copied first: a cancel may install a table of its own (or the
    // default) and must not change what is installed here.
    const ToolHooks incoming = hooks;
    if (currentToolHooks.cancel)
        currentToolHooks.cancel();
    currentToolHooks = incoming;
}

void restoreDefaultToolHooks() { currentToolHooks = defaultToolHooks; }

} // namespace plotwise::notification
