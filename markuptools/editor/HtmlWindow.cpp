#include "markuptools/editor/HtmlWindow.h"

#include "markuptools/editor/FormPage.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/webview.h>

namespace vantorel::guikit {

namespace {

using toolkit::String;

// The page's channel to the window: the click listener posts to it.
const char kClickChannel[] = "vantorelPageClick";

// Installed into each written page: one message per click anywhere in it.
const char kClickMessage[] = "click";
const char kClickListener[] = "document.onclick = function () {"
                              " window.webkit.messageHandlers.vantorelPageClick.postMessage('click'); };";

// Calls GetResults() and marks a string result with a leading 'S', so that
// a page returning nothing or something else ("N") is told apart from one
// returning a text that merely looks like a value.
const char kResultsCall[] = "(function () {"
                            " if (typeof GetResults !== 'function') return 'N';"
                            " var result = GetResults();"
                            " return typeof result === 'string' ? 'S' + result : 'N'; })()";

// The form template folder as a file URL ending in '/', for the page's
// relative addresses.
wxString hwTemplateFolderUrl() {
    return wxFileSystem::FileNameToURL(
        wxFileName::DirName(wxString::FromUTF8(markuptools::FormPage::templateFolder().toStdString())));
}

} // namespace

webhostwnd::webhostwnd(htmlWindow& window) : window_(window) {}

webhostwnd::~webhostwnd() { closeBrowser(); }

void webhostwnd::createBrowser() {
    closeBrowser();
    browser_ = wxWebView::New();
    if (!browser_)
        return;
    if (!browser_->Create(&window_, wxID_ANY, "about:blank", wxPoint(0, 0), window_.GetClientSize())) {
        delete browser_;
        browser_ = nullptr;
        return;
    }
    browser_->Bind(wxEVT_WEBVIEW_LOADED, &webhostwnd::onLoaded, this);
    browser_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &webhostwnd::onScriptMessage, this);
    browser_->AddScriptMessageHandler(kClickChannel);
}

void webhostwnd::closeBrowser() {
    if (!browser_)
        return;
    browser_->Unbind(wxEVT_WEBVIEW_LOADED, &webhostwnd::onLoaded, this);
    browser_->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &webhostwnd::onScriptMessage, this);
    browser_->Destroy();
    browser_ = nullptr;
    awaitingPage_ = false;
    loaded_ = false;
}

void webhostwnd::resizeBrowser() {
    if (browser_)
        browser_->SetSize(wxRect(wxPoint(0, 0), window_.GetClientSize()));
}

void webhostwnd::writeHtml(const String& html) {
    if (!browser_)
        return;
    awaitingPage_ = true;
    loaded_ = false;
    browser_->SetPage(wxString::FromUTF8(html.toStdString()), hwTemplateFolderUrl());
}

String webhostwnd::getResults() {
    if (!browser_ || !loaded_)
        return String();
    // A failing script is an empty result, not an error box for the user.
    wxLogNull quiet;
    wxString output;
    if (!browser_->RunScript(kResultsCall, &output) || !output.StartsWith("S"))
        return String();
    return String(output.Mid(1).utf8_string());
}

// The blank page the browser starts with loads too; only the written page
// gets the click listener.
void webhostwnd::onLoaded(wxWebViewEvent& event) {
    if (!awaitingPage_ || event.GetURL() == "about:blank")
        return;
    awaitingPage_ = false;
    loaded_ = true;
    wxLogNull quiet;
    browser_->RunScript(kClickListener);
}

// The click channel is the only one registered on the browser; wx here
// leaves the channel's name out of the event, so the message body tells a
// click.
void webhostwnd::onScriptMessage(wxWebViewEvent& event) {
    if (event.GetString() == kClickMessage)
        window_.reportClick();
}

htmlWindow::htmlWindow(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, wxID_ANY, position, size, 0, wxASCII_STR(wxPanelNameStr)),
      host_(std::make_unique<webhostwnd>(*this)) {
    Bind(wxEVT_LEFT_UP, &htmlWindow::onLeftUp, this);
    Bind(wxEVT_SIZE, &htmlWindow::onSize, this);
    host_->createBrowser();
}

// The holder closes its browser before wx destroys the window's children.
htmlWindow::~htmlWindow() { host_.reset(); }

void htmlWindow::reportClick() {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(this);
    up.SetId(GetId());
    up.ResumePropagation(5);
    HandleWindowEvent(up);
}

void htmlWindow::onLeftUp(wxMouseEvent& event) { event.Skip(); }

void htmlWindow::onSize(wxSizeEvent& event) {
    host_->resizeBrowser();
    event.Skip();
}

} // namespace vantorel::guikit
