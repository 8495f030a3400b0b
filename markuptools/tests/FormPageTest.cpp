// The form page built on the installed template, written as HTML (checked
// with xmllint) and parsed back, as the markup editor reads its results.
#include "markuptools/editor/FormPage.h"

#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantorel::markuptools::FormPage;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;

namespace {

// xmllint's complaints about the page; empty when it is well-formed.
std::string xmllintErrors(const String& html) {
    // Whatever missingTool returns is passed on, so that helper decides how a machine without
    // xmllint affects the checks that compare this result with an empty string.
    if (!vantorel::testing::toolAvailable("xmllint"))
        return vantorel::testing::missingTool("xmllint");
    // The page goes in on standard input, which is what the lone dash means to xmllint. Standard
    // error is joined to standard output so that the complaints end up in result.output.
    vantorel::testing::CommandResult result =
        vantorel::testing::runCommand("xmllint --noout - 2>&1", html.toStdString());
    return result.ok() ? std::string() : "xmllint: " + result.output;
}

// The page's HTML, checked well-formed, parsed into a fresh page.
void reparse(const FormPage& written, FormPage& read) {
    // The fatal assertions need a function that returns void, which is why the parsed page comes
    // back through a parameter. The HTML is checked by xmllint before the page's own parser sees
    // it, so bad output is reported as such and not as a parse failure.
    const String html = written.toHtml();
    ASSERT_EQ(xmllintErrors(html), "") << html.c_str();
    ASSERT_TRUE(read.parse(html)) << html.c_str();
}

// Copies the list in its order into a standard vector, which the test macros can compare and print
// whole.
std::vector<std::string> strings(const StringVec& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count(); ++i)
        out.push_back(list[i].toStdString());
    return out;
}

// The text with the blanks that begin each line removed.
String withoutIndent(const String& text) {
    // The flag is true at the start and again after a newline, and the first character that is not
    // a space clears it. Spaces further along the line survive: "  <a>\n    <b> x" becomes
    // "<a>\n<b> x". Tabs are kept.
    std::string out;
    bool lineStart = true;
    for (char c : text.toStdString()) {
        if (lineStart && c == ' ')
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return String(out);
}

bool contains(const String& text, const std::string& part) {
    return text.toStdString().find(part) != std::string::npos;
}

} // namespace

TEST(FormPage, TemplateGetsStyleSheetsAndSectionsInItsForm) {
    // The section has to exist before a heading or field can go into it, and the heading precedes
    // the field in the page because it was added first. The body text is added last with its flag
    // set to true, yet must come out ahead of the form.
    FormPage page;
    ASSERT_TRUE(page.addFormSection("rec-1", "Site visit"));
    page.addGroupHeading("rec-1", "Crew");
    ASSERT_TRUE(page.addTextField("Ann", "rec-1", "lead", "Lead", 4, true));
    page.addBodyText("<p>Before the forms</p>", true);
    const String html = page.toHtml();
    EXPECT_EQ(xmllintErrors(html), "");

    // The links carry the full path of the template folder, so the expected text is built from the
    // same folder the test build supplies.
    const std::string folder = std::string(VANTOREL_TEST_COMMON_DIR) + "/Forms-1.0/";
    for (const char* sheet : {"kvxstyle.css", "user-style.css"})
        EXPECT_TRUE(contains(html, "<link rel=\"StyleSheet\" href=\"" + folder + sheet +
                                       "\" type=\"text/css\" media=\"screen\" />"))
            << sheet << "\n" << html.c_str();
    // The order of the links matters: in CSS, of two equally specific rules the later one wins, so
    // the user's sheet can override the first.
    EXPECT_LT(html.toStdString().find("kvxstyle.css"), html.toStdString().find("user-style.css"));
    // The title appears three times: in the section's class, in the header's class and as the h1.
    // The read-only flag becomes both the readonly attribute and the grey background, and the
    // number 4 becomes the tabindex.
    const char* section = "<div id=\"rec-1\" class=\"zvqPinloreForm Site visit\">\n"
                          "<div class=\"Site visit-header\"></div>\n"
                          "<h1>Site visit</h1>\n"
                          "<h2>Crew</h2>\n"
                          "<label for=\"lead\">Lead</label>\n"
                          "<input id=\"lead\" tabindex=\"4\" readonly=\"readonly\" bgcolor=\"Grey\" type=\"text\" "
                          "value=\"Ann\"></input>\n"
                          "</div>";
    // Leading blanks are dropped so that the comparison does not depend on how deeply the template
    // nests the section.
    const String compact = withoutIndent(html);
    EXPECT_TRUE(contains(compact, section)) << compact.c_str();
    // Body text at the start goes before the form; the script stays in.
    EXPECT_LT(html.toStdString().find("Before the forms"), html.toStdString().find("<form"));
    EXPECT_TRUE(contains(html, "function GetResults()"));
}

TEST(FormPage, TextValuesRoundTripThroughTheHtml) {
    struct Case {
        const char* value;
        const char* written; // how the value attribute appears in the HTML
    };
    // A value containing a double quote is written between single quotes, the others between
    // double quotes; both kinds of quote are escaped in either case. Runs of spaces and a trailing
    // space must survive, and an empty value still gets its attribute.
    const std::vector<Case> cases = {
        {"it's", "value=\"it&apos;s\""},
        {"say \"hi\"", "value='say &quot;hi&quot;'"},
        {"R & D", "value=\"R &amp; D\""},
        {"<b>bold</b>", "value=\"&lt;b&gt;bold&lt;/b&gt;\""},
        {"'\"&<>", "value='&apos;&quot;&amp;&lt;&gt;'"},
        {"caf\xC3\xA9  two  spaces ", "value=\"caf\xC3\xA9  two  spaces \""},
        {"", "value=\"\""},
    };
    FormPage page;
    ASSERT_TRUE(page.addFormSection("s", "Values"));
    // The fields are named f0 to f6 after their position in the table, and the loop below finds
    // them by the same names.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(page.addTextField(cases[i].value, "s", "f" + std::to_string(i), "Field", int(i), false));
    const String html = page.toHtml();
    FormPage read;
    reparse(page, read);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(contains(html, cases[i].written)) << cases[i].written;
        // A starting text that matches no case shows that the empty value is really written to
        // out, not merely left there.
        String out = "unchanged";
        EXPECT_TRUE(read.readTextValue("s", "", "f" + std::to_string(i), out)) << i;
        EXPECT_EQ(out.toStdString(), cases[i].value) << i;
    }
}

TEST(FormPage, ListOptionsFromCommaSeparatedValues) {
    // The allowed values are one comma-separated string in which quotes protect a comma. The
    // selected values are passed already separated, and readBack holds what the parsed page should
    // report as chosen.
    struct Case {
        const char* allowed;
        bool multiple;
        std::vector<std::string> selected;
        std::vector<std::string> expectedHtml;
        std::vector<std::string> readBack;
    };
    // "a, 'b,c', d" is three options, since the quoted comma does not split and the blanks around
    // values are dropped. A multiple list is as tall as its number of options, here size 3, while
    // a single-choice list has size 1. In the last case "yes" matches no option, so nothing is
    // selected and the list reads back empty.
    const std::vector<Case> cases = {
        {"a, 'b,c', d", true, {"b,c", "d"},
         {"size=\"3\" multiple=\"multiple\">", "<option value=\"a\">a</option>",
          "<option value=\"b,c\" selected=\"selected\">b,c</option>",
          "<option value=\"d\" selected=\"selected\">d</option>"},
         {"b,c", "d"}},
        {"a, 'b,c', d", false, {"a"}, {"size=\"1\">", "<option value=\"a\" selected=\"selected\">a</option>"}, {"a"}},
        // An ampersand: escaped in the option's text, doubly in its value
        // attribute, read back decoded.
        {"R&D, Sales", false, {"R&D"},
         {"<option value=\"R&amp;amp;D\" selected=\"selected\">R&amp;D</option>"}, {"R&D"}},
        // Entity references in the allowed values are decoded first.
        {"x &amp; y, \"q, r\"", true, {"x & y", "q, r"},
         {"size=\"2\"", "<option value=\"x &amp;amp; y\" selected=\"selected\">x &amp; y</option>"},
         {"x & y", "q, r"}},
        {"<, >", true, {">"}, {"<option value=\"&amp;gt;\" selected=\"selected\">&gt;</option>"}, {">"}},
        // Selection compares byte for byte.
        {"Yes, No", false, {"yes"}, {"<option value=\"Yes\">Yes</option>"}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        FormPage page;
        ASSERT_TRUE(page.addFormSection("s", "Lists"));
        StringVec selected;
        for (const std::string& value : c.selected)
            selected.add(value);
        ASSERT_TRUE(page.addSelectField("s", "list", "List", 2, false, c.allowed, c.multiple, selected));
        const String html = page.toHtml();
        for (const std::string& part : c.expectedHtml)
            EXPECT_TRUE(contains(html, part)) << i << ": " << part << "\n" << html.c_str();
        FormPage read;
        reparse(page, read);
        // Reading appends to the list it is given, so an entry put there beforehand must still
        // come first, even when nothing is selected.
        StringVec chosen;
        chosen.add("kept");
        EXPECT_TRUE(read.readSelectedValues("s", "", "list", chosen)) << i;
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.readBack.begin(), c.readBack.end());
        EXPECT_EQ(strings(chosen), expected) << i;
    }
}

// The text fields and the list share the id "f", so a lookup has to use the section, the group and
// the kind of element to tell them apart. A field belongs to the latest heading added to its
// section before it, or to the empty group if there was none.
TEST(FormPage, FieldsAreFoundBySectionAndGroup) {
    FormPage page;
    ASSERT_TRUE(page.addFormSection("one", "First"));
    // Titles and headings are given with entity references and read back decoded: this one returns
    // as "Second & last".
    ASSERT_TRUE(page.addFormSection("two", "Second &amp; last"));
    ASSERT_TRUE(page.addTextField("ungrouped", "one", "f", "F", 1, false));
    page.addGroupHeading("one", "G1");
    ASSERT_TRUE(page.addTextField("in G1", "one", "f", "F", 2, false));
    // Both spaces after the ampersand are part of the group's name, so the lookup below has to
    // spell them too.
    page.addGroupHeading("one", "A &amp;  B");
    ASSERT_TRUE(page.addTextField("in A & B", "one", "f", "F", 3, false));
    ASSERT_TRUE(page.addTextField("other section", "two", "f", "F", 4, false));
    StringVec none;
    ASSERT_TRUE(page.addSelectField("two", "f", "F", 5, false, "p, q", false, none));
    // A heading for a section that does not exist must leave the page well-formed and parseable,
    // which reparse checks.
    page.addGroupHeading("missing", "G");
    FormPage read;
    reparse(page, read);

    struct Case {
        const char* section;
        const char* group;
        const char* found; // null: no such field
    };
    const std::vector<Case> cases = {
        {"one", "", "ungrouped"},          {"one", "G1", "in G1"},
        {"one", "A &  B", "in A & B"},     {"two", "", "other section"},
        {"one", "G2", nullptr},            {"missing", "", nullptr},
        {"two", "G1", nullptr},
    };
    for (const Case& c : cases) {
        // A failed lookup must return false and also leave the caller's text alone, so both are
        // checked for the null rows.
        String out = "unchanged";
        EXPECT_EQ(read.readTextValue(c.section, c.group, "f", out), c.found != nullptr) << c.section << "/" << c.group;
        EXPECT_EQ(out.toStdString(), c.found ? c.found : "unchanged") << c.section << "/" << c.group;
    }
    // An input of that id is not a list, and the reverse.
    StringVec chosen;
    EXPECT_FALSE(read.readSelectedValues("one", "", "f", chosen));
    // True means that the list was found, not that something is chosen in it; the count of zero
    // shows the difference.
    EXPECT_TRUE(read.readSelectedValues("two", "", "f", chosen));
    EXPECT_EQ(chosen.count(), 0u);

    // The titles follow the order of the ids asked for, not that of the page, and an unknown id is
    // skipped without leaving a gap.
    StringVec ids;
    for (const char* id : {"two", "missing", "one"})
        ids.add(id);
    StringVec titles;
    read.collectSectionTitles(ids, titles);
    EXPECT_EQ(strings(titles), (std::vector<std::string>{"Second & last", "First"}));
}

TEST(FormPage, MissingTemplateShowsOnlyTheSupportFileText) {
    vantorel::testing::TempFolder empty("formpage");
    // Two ways to lack a template: a common folder that exists but is empty, and one that does not
    // exist.
    for (const std::string& common : {empty.path(), empty.pathOf("absent")}) {
        // Set before the page is constructed, so that the page meets the changed folder however
        // early it looks for its template. The object is local to the loop body, so the
        // environment is restored before the next folder is tried.
        vantorel::testing::ScopedEnv env;
        env.set("VANTOREL_COMMON_DIR", common);
        FormPage page;
        // The adding calls report failure and the heading call does nothing visible, so the
        // message page below comes out unaltered by them.
        EXPECT_FALSE(page.addFormSection("s", "Form"));
        EXPECT_FALSE(page.addTextField("v", "s", "f", "F", 1, false));
        EXPECT_FALSE(page.addSelectField("s", "f", "F", 1, false, "a", false, StringVec()));
        page.addGroupHeading("s", "G");
        String out = "unchanged";
        EXPECT_FALSE(page.readTextValue("s", "", "f", out));
        EXPECT_EQ(out.toStdString(), "unchanged");
        const String html = page.toHtml();
        EXPECT_EQ(html.toStdString(),
                  "<html>\n    <body>\n        <div>A support file is corrupt or missing. Product must be "
                  "re-installed for Pinlore form functionality.</div>\n    </body>\n</html>\n");
        EXPECT_EQ(xmllintErrors(html), "");
    }
}

TEST(FormPage, TemplateFolderFollowsTheCommonDataFolder) {
    // The folder is given once with a closing slash and once without; both must lead to the same
    // path with a single slash.
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", "/data/common/");
    EXPECT_EQ(FormPage::templateFolder().toStdString(), "/data/common/Forms-1.0");
    env.set("VANTOREL_COMMON_DIR", "/data/common");
    EXPECT_EQ(FormPage::templateFolder().toStdString(), "/data/common/Forms-1.0");
}

// The tags are left unclosed, so parsing fails. The page is then empty, not the page with the
// support-file message, and it refuses new sections.
TEST(FormPage, TextThatDoesNotParseLeavesAnEmptyPage) {
    FormPage page;
    EXPECT_FALSE(page.parse("<html><body><form><div id=\"s\">"));
    EXPECT_FALSE(page.addFormSection("s", "Form"));
    EXPECT_EQ(page.toHtml().toStdString(), "");
}

// What the template's GetResults returned in the embedded browser for a page
// of this class (one field typed into, the list's choice changed): the
// browser's XML serialisation, with its own quoting and self-closed inputs.
TEST(FormPage, ReadsTheResultsTheBrowserReturns) {
    // An unreadable data file is caught here, where its path is shown, instead of appearing later
    // as a parse failure.
    const std::string text = vantorel::testing::readFile(VANTOREL_TEST_DATA_DIR "/browser-results.xml");
    ASSERT_FALSE(text.empty()) << VANTOREL_TEST_DATA_DIR "/browser-results.xml";
    FormPage read;
    ASSERT_TRUE(read.parse(text));

    struct Case {
        const char* group;
        const char* fieldId;
        const char* value;
    };
    // The id "f0" occurs both outside a group and inside one, with different values. The typed
    // text mixes both quotes, an ampersand, angle brackets and UTF-8, so it must be decoded
    // correctly whichever quotes the browser put around it.
    const std::vector<Case> cases = {
        {"", "f0", "before"},
        {"A &  B", "f0", "typed ' \" & < > \xC3\xA9"},
        {"A &  B", "ro", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        String out;
        EXPECT_TRUE(read.readTextValue("rec-1", c.group, c.fieldId, out)) << c.group << "/" << c.fieldId;
        EXPECT_EQ(out.toStdString(), c.value);
    }
    StringVec chosen;
    // Two values are chosen; the comma in "b,c" belongs to the value and must not split it into
    // two.
    EXPECT_TRUE(read.readSelectedValues("rec-1", "A &  B", "l", chosen));
    EXPECT_EQ(strings(chosen), (std::vector<std::string>{"b,c", "x<y"}));
    StringVec ids;
    ids.add("rec-1");
    StringVec titles;
    read.collectSectionTitles(ids, titles);
    EXPECT_EQ(strings(titles), std::vector<std::string>{"Site & crew"});
}
