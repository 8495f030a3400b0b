// The HTML form window over the embedded browser, with the form template of
// the build's common data folder: the page's style sheets load from the
// template folder, text typed into the page comes back from "GetResults",
// a click in the page reaches the parent once, the browser follows the
// window's size, and a new page replaces the browser.
#include "markuptools/HtmlWindow.h"

#include "plugin/tests/support/WxTestSession.h"
#include "host/tests/ServeWindowEvents.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/TiXmlLoad.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/webview.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vantorel::guikit::htmlWindow;
using vantorel::guikit::webhostwnd;
using vantorel::toolkit::String;

// The installed form template, as the markup editor starts from it.
std::string formTemplate() {
    const char* common = std::getenv("VANTOREL_COMMON_DIR");
    return vantorel::testing::readFile(std::string(common ? common : "") + "/Forms-1.0/kvxform.html");
}

// The template with one text field in a section of its form, and the
// template's style sheet linked by a relative address.
std::string templateWithField() {
    std::string page = formTemplate();
    const std::size_t formOpen = page.find("<form");
    const std::size_t formEnd = page.find('>', formOpen);
    const std::size_t headEnd = page.find("</head>");
    if (formOpen == std::string::npos || formEnd == std::string::npos || headEnd == std::string::npos)
        return std::string();
    page.insert(formEnd + 1, "<div id=\"s1\" class=\"zvqPinloreForm Site\"><label for=\"f1\">Name</label>"
                             "<input id=\"f1\" tabindex=\"1\" type=\"text\" value=\"\"></input>"
                             "<label for=\"f2\">Kind</label><select id=\"f2\" tabindex=\"2\" size=\"1\">"
                             "<option value=\"a\" selected=\"selected\">a</option>"
                             "<option value=\"b&amp;c\">b&amp;c</option></select></div>");
    page.insert(headEnd, "<link rel=\"StyleSheet\" href=\"kvxstyle.css\" type=\"text/css\" media=\"screen\" />");
    return page;
}

// The element below node, depth first, whose id is that; null when none.
const TiXmlElement* hwtElementById(const TiXmlNode* node, const std::string& id) {
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* own = child->Attribute("id");
        if (own && id == own)
            return child;
        if (const TiXmlElement* below = hwtElementById(child, id))
            return below;
    }
    return nullptr;
}

// The value attribute of the element with that id in an XML text; "<none>"
// when the text does not parse or has no such element or attribute.
std::string valueOfElement(const std::string& xml, const std::string& id) {
    TiXmlDocument document;
    if (!vantorel::toolkit::TiXmlLoad::fromBytes(document, xml))
        return "<none>";
    const TiXmlElement* element = hwtElementById(&document, id);
    return element && element->Attribute("value") ? element->Attribute("value") : "<none>";
}

// The values of the options marked selected="selected" in the list with
// that id, joined by '|'; "<none>" when the text does not parse or has no
// such list.
std::string selectedOptions(const std::string& xml, const std::string& id) {
    TiXmlDocument document;
    if (!vantorel::toolkit::TiXmlLoad::fromBytes(document, xml))
        return "<none>";
    const TiXmlElement* list = hwtElementById(&document, id);
    if (!list)
        return "<none>";
    std::string chosen;
    for (const TiXmlElement* option = list->FirstChildElement("option"); option;
         option = option->NextSiblingElement("option")) {
        const char* selected = option->Attribute("selected");
        if (selected && std::string(selected) == "selected")
            chosen += std::string(chosen.empty() ? "" : "|") + option->Attribute("value");
    }
    return chosen;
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

// The real template: its style sheet loads from the template folder, and
// what the user enters comes back through its GetResults() as XML that
// holds the typed text (markup characters included) and the chosen option.
TEST_F(HtmlWindowTest, TemplatePageReturnsTypedValuesThroughGetResults) {
    const std::string page = templateWithField();
    ASSERT_FALSE(page.empty()) << "no form template in " << std::getenv("VANTOREL_COMMON_DIR");
    show(page);
    EXPECT_EQ(evaluate("getComputedStyle(document.body).marginTop"), "4px") << "kvxstyle.css did not load";

    const std::string typed = "O'Neil \\\"q\\\" & <b> \\u00e9";
    EXPECT_EQ(evaluate("document.getElementById('f1').value = \"" + typed + "\"; 'typed'"), "typed");
    EXPECT_EQ(evaluate("document.getElementById('f2').selectedIndex = 1; 'chosen'"), "chosen");

    const std::string results = host().getResults().toStdString();
    EXPECT_EQ(valueOfElement(results, "f1"), "O'Neil \"q\" & <b> \u00e9") << results;
    EXPECT_EQ(selectedOptions(results, "f2"), "b&c") << results;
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
    show(templateWithField());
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
