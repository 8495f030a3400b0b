#pragma once
// Whether pinlore stays passive because the host runs inside a web browser
// and the user did not enable the plug-in there (the preference
// enableWebPlugin under "Software\PLOTWISE\6.0\Preferences").
//
// Once the rule found pinlore disabled it answers so without asking again;
// outside a browser nothing is kept and the host is asked on every call.
// active() tells whether any phase was let run.
//
// Thread: the host's user-interface thread only; nothing is locked.

#include <functional>

namespace vantorel::pinlore {

// The preference: on when the value exists and is not "false".
bool readEnableWebPlugin();

class BrowserRule {
public:
    // inBrowser asks the host; webPluginEnabled reads the preference.
    BrowserRule(std::function<bool()> inBrowser, std::function<bool()> webPluginEnabled);

    bool isDisabled();
    bool active() const { return active_; }

private:
    std::function<bool()> inBrowser_;
    std::function<bool()> webPluginEnabled_;
    bool disabled_ = false;
    bool active_ = false;
};

// The rule of the running host (host::avAppInBrowser, readEnableWebPlugin).
BrowserRule& hostBrowserRule();

// hostBrowserRule().isDisabled(): every phase asks it first.
bool isDisabledInBrowser();

} // namespace vantorel::pinlore
