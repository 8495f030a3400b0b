// The HTML form window over the embedded browser, with the form template of
// the build's common data folder: the page's style sheets load from the
// template folder, text typed into the page comes back from "GetResults",
// a click in the page reaches the parent once, the browser follows the
// window's size, and a new page replaces the browser.
#include "markuptools/editor/HtmlWindow.h"

#include "markuptools/editor/FormPage.h"

#include "host/tests/ServeWindowEvents.h"
#include "plugin/tests/support/WxTestSession.h"
#include "toolkit/StringVec.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/webview.h>

#include <string>

namespace {

using vantorel::guikit::htmlWindow;
using vantorel::guikit::webhostwnd;
using vantorel::markuptools::FormPage;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;

// A form page from the installed template as the markup editor builds it:
// one section with a text field and, in a group, a list whose second value
// holds an ampersand.
std::string formPageHtml() {
    FormPage page;
    if (!page.addFormSection("s1", "Site") || !page.addTextField("", "s1", "f1", "Name", 1, false))
        return std::string();
    page.addGroupHeading("s1", "Details");
    StringVec selected;
    selected.add("a");
    if (!page.addSelectField("s1", "f2", "Kind", 2, false, "a, b&amp;c", false, selected))
        return std::string();
    return page.toHtml().toStdString();
}

// A shown frame holding an htmlWindow; counts the left-button-up events
// that reach the frame.
class HtmlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        frame_ = new wxFrame(nullptr, wxID_ANY, "Forms", wxPoint(40, 40), wxSize(500, 400));
        window_ = new htmlWindow(frame_, wxPoint(0, 0), wxSize(400, 300));
        frame_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            ++leftUps_;
            lastObject_ = event.GetEventObject();
        });
        frame_->Show();
        hosttest::waitUntil([] { return true; });
        ASSERT_NE(host().browser(), nullptr);
    }
    void TearDown() override {
        if (frame_)
            frame_->Destroy();
        hosttest::waitUntil([] { return true; });
    }

    webhostwnd& host() { return window_->host(); }

    // Writes the page and serves events until it has loaded.
    void show(const std::string& page) {
        host().writeHtml(String(page));
        hosttest::waitUntil([this] { return host().pageLoaded(); });
    }

    // The result of a script expression as text; "<failed>" when it throws.
    std::string evaluate(const std::string& expression) {
        wxLogNull quiet;
        wxString output;
        if (!host().browser()->RunScript(wxString::FromUTF8(expression), &output))
            return "<failed>";
        return output.utf8_string();
    }

    wxFrame* frame_ = nullptr;
    htmlWindow* window_ = nullptr;
    int leftUps_ = 0;
    wxObject* lastObject_ = nullptr;
};

} // namespace

// The real template: its style sheets load, and what the user enters comes
// back through its GetResults() as a page that FormPage reads: the typed
// text (markup characters included) and the chosen option.
TEST_F(HtmlWindowTest, TemplatePageReturnsTypedValuesThroughGetResults) {
    const std::string html = formPageHtml();
    ASSERT_FALSE(html.empty()) << "no form in the template below " << FormPage::templateFolder().toStdString();
    show(html);
    EXPECT_EQ(evaluate("getComputedStyle(document.body).marginTop"), "4px") << "kvxstyle.css did not load";

    const std::string typed = "O'Neil \\\"q\\\" & <b> \\u00e9";
    EXPECT_EQ(evaluate("document.getElementById('f1').value = \"" + typed + "\"; 'typed'"), "typed");
    EXPECT_EQ(evaluate("document.getElementById('f2').selectedIndex = 1; 'chosen'"), "chosen");

    const String results = host().getResults();
    FormPage returned;
    ASSERT_TRUE(returned.parse(results)) << results.toStdString();
    String text;
    ASSERT_TRUE(returned.readTextValue("s1", "", "f1", text)) << results.toStdString();
    EXPECT_EQ(text.toStdString(), "O'Neil \"q\" & <b> \u00e9");
    StringVec chosen;
    ASSERT_TRUE(returned.readSelectedValues("s1", "Details", "f2", chosen)) << results.toStdString();
    ASSERT_EQ(chosen.count(), 1u);
    EXPECT_EQ(chosen[0].toStdString(), "b&c");
}

// GetResults() counts only when the page has it and it returns a text.
TEST_F(HtmlWindowTest, ResultsAreEmptyWithoutAStringFromGetResults) {
    EXPECT_EQ(host().getResults().toStdString(), "") << "before any page";
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"function GetResults() { return 42; }", ""},
        {"function GetResults() { return null; }", ""},
        {"function GetResults() { throw new Error('broken'); }", ""},
        {"var GetResults = 'not a function';", ""},
        {"function GetResults() { return 'null'; }", "null"},
        {"function GetResults() { return '<r a=\\'1\\'/>'; }", "<r a='1'/>"},
    };
    for (const auto& c : cases) {
        show(std::string("<html><head><script>") + c.script + "</script></head><body><p>x</p></body></html>");
        EXPECT_EQ(host().getResults().toStdString(), c.expected) << c.script;
    }
    host().closeBrowser();
    EXPECT_EQ(host().getResults().toStdString(), "") << "after closing";
}

// A click anywhere in the page reaches the window's parent as one
// left-button-up event from the window.
TEST_F(HtmlWindowTest, ClickInPageReachesParentOnce) {
    show(formPageHtml());
    EXPECT_EQ(evaluate("document.getElementById('f1').dispatchEvent("
                       "new MouseEvent('click', {bubbles: true})); 'clicked'"),
              "clicked");
    hosttest::waitUntil([this] { return leftUps_ > 0; });
    // A further round trip to the page lets any second report arrive.
    EXPECT_EQ(evaluate("'settled'"), "settled");
    hosttest::waitUntil([] { return true; });
    EXPECT_EQ(leftUps_, 1);
    EXPECT_EQ(lastObject_, window_);
}

TEST_F(HtmlWindowTest, BrowserFillsTheResizedWindow) {
    window_->SetSize(wxSize(320, 210));
    hosttest::waitUntil([] { return true; });
    EXPECT_EQ(host().browser()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(host().browser()->GetSize(), window_->GetClientSize());
    EXPECT_EQ(window_->GetClientSize(), wxSize(320, 210));
}

// Showing another page as the markup editor does: the first browser goes,
// the new one starts without a page and then shows only the second.
TEST_F(HtmlWindowTest, NextPageReplacesTheBrowser) {
    show("<html><body><p id='which'>first</p></body></html>");
    host().closeBrowser();
    EXPECT_EQ(host().browser(), nullptr);
    EXPECT_FALSE(host().pageLoaded());
    host().writeHtml(String("<html><body>ignored</body></html>"));
    EXPECT_FALSE(host().pageLoaded()) << "written without a browser";

    host().createBrowser();
    ASSERT_NE(host().browser(), nullptr);
    EXPECT_EQ(window_->GetChildren().size(), 1u);
    EXPECT_FALSE(host().pageLoaded());
    show("<html><body><p id='which'>second</p></body></html>");
    EXPECT_EQ(evaluate("document.getElementById('which').textContent"), "second");
}
