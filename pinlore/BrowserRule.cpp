/*
 * Asks the host first and reads the preference only when that answer is yes, then keeps a refusal
 * for the rest of the run.
 */
#include "pinlore/BrowserRule.h"

#include "host/AVApp.h"
#include "toolkit/RegistrySettings.h"

#include <utility>

namespace vantorel::pinlore {

bool readEnableWebPlugin() {
    toolkit::String value;
    if (!toolkit::readRegistryString(u"Software\\PLOTWISE\\6.0\\Preferences", "enableWebPlugin", value))
        return false;
    // The comparison is exact, so "False", "0" or an empty value counts as enabled.
    return value.toStdString() != "false";
}

BrowserRule::BrowserRule(std::function<bool()> inBrowser, std::function<bool()> webPluginEnabled)
    : inBrowser_(std::move(inBrowser)), webPluginEnabled_(std::move(webPluginEnabled)) {}

bool BrowserRule::isDisabled() {
    if (disabled_)
        return true;
    if (inBrowser_() && !webPluginEnabled_()) {
        disabled_ = true;
        return true;
    }
    // Stays set even if a later call finds the plug-in disabled.
    active_ = true;
    return false;
}

BrowserRule& hostBrowserRule() {
    static BrowserRule rule(&host::avAppInBrowser, &readEnableWebPlugin);
    return rule;
}

bool isDisabledInBrowser() { return hostBrowserRule().isDisabled(); }

} // namespace vantorel::pinlore
