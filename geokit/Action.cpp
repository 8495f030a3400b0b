#include "geokit/Action.h"

#include "toolkit/files/TextFile.h"

#include <sys/stat.h>

namespace vantorel::geokit {

namespace {

constexpr int32_t kUtf8Encoding = 4;

bool isExistingFile(const String& path) {
    struct stat st;
    return !path.isEmpty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole text of a UTF-8 file; empty when it cannot be read.
String readScriptFile(const String& path) {
    const toolkit::TextFile file(path, 0xFFFFFFFFu, kUtf8Encoding, kUtf8Encoding);
    return file.isValid() ? file.text() : String();
}

} // namespace

Action::~Action() = default;

NavigationAction::NavigationAction(const String& target) : Action(kNavigationAction), target_(target) {}

NavigationAction::NavigationAction(const String& target, const double view[4]) : NavigationAction(target) {
    for (int i = 0; i < 4; ++i)
        view_[i] = view[i];
}

ScriptAction::ScriptAction(const String& text) : Action(kScriptAction) { loadScript(text); }

void ScriptAction::loadScript(const String& text) {
    script_ = String();
    if (!isExistingFile(text)) {
        script_ = text;
        return;
    }
    script_ = readScriptFile(text);
}

ViewStateAction::ViewStateAction() : Action(kViewStateAction) {}

ViewStateAction::ViewStateAction(const LayerList& on, const LayerList& off, const LayerList& toggled)
    : Action(kViewStateAction), layersOn_(on), layersOff_(off), layersToggled_(toggled) {}

ActionOpts::~ActionOpts() = default;

} // namespace vantorel::geokit
