#include "geokit/Action.h"

#include "toolkit/Exception.h"
#include "toolkit/files/TextFile.h"
#include "toolkit/web/Url.h"
#include "toolkit/web/WGetHelper.h"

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

// Locations the downloader is asked for. Any other text before a ':' is no
// location (script code such as "var a = {b: 1};" reads that way), so the
// text stands as the script.
bool isNetworkScheme(const String& scheme) { return scheme == "http" || scheme == "https"; }

// The downloaded file of the location; empty when nothing was fetched.
String downloadedFile(const String& location) {
    String localPath;
    try {
        webkit::WGetHelper::instance().download(localPath, location, nullptr);
    } catch (const common::Exception&) {
        localPath = String();
    }
    return localPath;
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
    const webkit::Url url(text);
    if (url.isFile()) {
        const String path = url.toLocalPath();
        if (!isExistingFile(path)) {
            script_ = text;
            return;
        }
        if (url.host().isEmpty()) {
            script_ = readScriptFile(path);
            return;
        }
    } else if (!isNetworkScheme(url.scheme())) {
        script_ = text;
        return;
    }
    const String downloaded = downloadedFile(text);
    if (!downloaded.isEmpty())
        script_ = readScriptFile(downloaded);
}

ViewStateAction::ViewStateAction() : Action(kViewStateAction) {}

ViewStateAction::ViewStateAction(const LayerList& on, const LayerList& off, const LayerList& toggled)
    : Action(kViewStateAction), layersOn_(on), layersOff_(off), layersToggled_(toggled) {}

ActionOpts::~ActionOpts() = default;

} // namespace vantorel::geokit
