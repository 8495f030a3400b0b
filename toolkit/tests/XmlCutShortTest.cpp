// Files cut short told from other ill-formed XML, and the lines the pull
// reader gives its nodes.

#include "XmlTestSupport.h"

#include "toolkit/xml/XmlCutShort.h"
#include "toolkit/xml/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Writes small XML texts to disk and asks whether each one merely stops early, then feeds a long
// text from memory to the pull reader and compares line numbers. The first test cuts or alters one
// well-formed document, so every expected line can be counted in that text. Both tests are
// fixtures because the first one needs the scratch folder for its files.
class XmlCutShortTest : public xmltest::ScratchFolderTest {};

TEST_F(XmlCutShortTest, OnlyAWellFormedBeginningWithItsRootOpenIsCutShort) {
    const std::string whole = "<?xml version=\"1.0\"?>\n<a>\n<b x=\"1\">text</b>\n<c/>\n</a>\n";
    struct Case {
        const char* label;
        std::string text;
        int lastLine; // 0: not cut short
    };
    const Case cases[] = {
        {"whole", whole, 0},
        {"inside an attribute", whole.substr(0, whole.find("1\"")), 3},
        {"inside a text", whole.substr(0, whole.find("ext")), 3},
        {"after an element", whole.substr(0, whole.find("<c/>") + 5), 4},
        {"the root's end half written", whole.substr(0, whole.size() - 3), 5},
        {"a wrong end tag at the end", whole.substr(0, whole.rfind("</a>")) + "</x>", 0},
        {"ill-formed before the end", "<a><b></c>" + whole.substr(whole.find("<c/>"), 8), 0},
        {"content after the root", whole + "tail", 0},
        {"no element", "<?xml version=\"1.0\"?>\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int lastLine = -1;
        EXPECT_EQ(xmlFileCutShort(String(writeFile("doc.xml", c.text).c_str()), lastLine), c.lastLine > 0);
        if (c.lastLine > 0) {
            EXPECT_EQ(lastLine, c.lastLine);
        }
    }
    // A file that cannot be found gives false, the same answer as a whole document.
    int lastLine = -1;
    EXPECT_FALSE(xmlFileCutShort(String(pathOf("missing.xml").c_str()), lastLine));
}

// Line numbers past what libxml2 keeps in a node (65535) come from the
// parser, which may be a little ahead of the node.
TEST_F(XmlCutShortTest, ReaderGivesTheLineOfEachElement) {
    std::string text = "<a>\n<b/>";
    for (int i = 0; i < 70000; ++i)
        text += "\n";
    text += "<c/></a>";
    XmlReader reader(text.data(), unsigned(text.size()), "doc.xml");
    // Before the first read there is no node, and the line is 0.
    EXPECT_EQ(reader.lineNumber(), 0);
    std::vector<std::pair<std::string, int>> lines;
    while (reader.read()) {
        if (reader.nodeType() == XmlReader::Element)
            lines.emplace_back(reader.name().c_str(), reader.lineNumber());
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("a"), 1));
    EXPECT_EQ(lines[1], std::make_pair(std::string("b"), 2));
    EXPECT_EQ(lines[2].first, "c");
    EXPECT_GE(lines[2].second, 70002);
    // The upper limit leaves the parser 600 lines of lead over the node.
    EXPECT_LE(lines[2].second, 70002 + 600);
}

} // namespace
