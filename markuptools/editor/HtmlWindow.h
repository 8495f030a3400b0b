#pragma once
// The HTML form window: a wx window holding an embedded browser that shows
// one HTML page written into it (the markup editor's form page), tells its
// parents of a click in the page with a left-button-up event, and hands back
// the filled-in form through the page's script function "GetResults".
//
// Threads: the user-interface thread only. Keys: the browser itself gives
// Tab and Delete to the page's fields, so no keyboard hook is needed.

#include "toolkit/String.h"

#include <wx/window.h>

#include <memory>

class wxWebView;
class wxWebViewEvent;

namespace vantorel::guikit {

class htmlWindow;

// The browser of one htmlWindow, a child window filling its client area.
// Owned by the window; the browser dies with the holder. The page's
// relative addresses (its style sheets) resolve against the form template
// folder "Forms-1.0" of the common data folder ($VANTOREL_COMMON_DIR, else
// the installed one).
class webhostwnd {
public:
    explicit webhostwnd(htmlWindow& window);
    ~webhostwnd();
    webhostwnd(const webhostwnd&) = delete;
    webhostwnd& operator=(const webhostwnd&) = delete;

    // Creates the browser over the window's client area, showing
    // "about:blank"; a browser shown before is closed first. Leaves no
    // browser when the platform cannot make one.
    void createBrowser();
    // Closes the browser and its page; nothing without a browser.
    void closeBrowser();
    // Fits the browser to the window's client area; nothing without one.
    void resizeBrowser();
    // Shows html as the browser's page. Once the page has loaded, a click
    // anywhere in it reaches the window (htmlWindow::reportClick). Nothing
    // without a browser.
    void writeHtml(const toolkit::String& html);
    // Whether the page written last has finished loading: its script runs
    // only from then on.
    bool pageLoaded() const { return loaded_; }
    // The text the page's script function GetResults() returns; empty
    // without a browser, before the page has loaded, when the page has no
    // such function, when it throws, or when it returns no string.
    toolkit::String getResults();
    // The browser; null when closed. Valid until closeBrowser.
    wxWebView* browser() const { return browser_; }

private:
    void onLoaded(wxWebViewEvent& event);
    void onScriptMessage(wxWebViewEvent& event);

    htmlWindow& window_;
    wxWebView* browser_ = nullptr;
    bool awaitingPage_ = false;
    bool loaded_ = false;
};

// The wx window (a child of the markup editor's form page) that hosts one
// browser holder. A left-button-up event it receives is passed on to its
// parents; a size change refits the browser.
class htmlWindow : public wxWindow {
public:
    // Creates the window (id -1, no style, the wx panel name) and its browser.
    htmlWindow(wxWindow* parent, const wxPoint& position, const wxSize& size);
    ~htmlWindow() override;

    webhostwnd& host() { return *host_; }

    // A click in the page: one left-button-up event, whose object is this
    // window, processed here with propagation level 5 so that it reaches
    // the parents.
    void reportClick();

private:
    void onLeftUp(wxMouseEvent& event);
    void onSize(wxSizeEvent& event);

    std::unique_ptr<webhostwnd> host_;
};

} // namespace vantorel::guikit
