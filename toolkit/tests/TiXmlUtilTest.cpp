#include "OracleTool.h"

#include "toolkit/xml/TiXmlUtil.h"

#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Collects what the code under test logs.
LogCapture logCapture;

const std::string kSelectXml = std::string(VANTOREL_TEST_DATA_DIR) + "/tixml/select.xml";

// The id attributes of the nodes, in list order; "#text" and "#comment"
// for nodes that are no elements.
std::vector<std::string> idsOf(const TiXmlNodeList& nodes) {
    std::vector<std::string> ids;
    for (TiXmlNode* node : nodes) {
        const TiXmlElement* element = node->ToElement();
        if (!element)
            ids.push_back(node->ToText() ? "#text" : node->ToComment() ? "#comment" : "#other");
        else
            ids.push_back(element->Attribute("id") ? element->Attribute("id") : "");
    }
    return ids;
}

std::vector<std::string> selectIds(TiXmlNode* context, const char* path) {
    std::unique_ptr<TiXmlNodeList> nodes(TiXmlUtil::selectNodes(context, path));
    return idsOf(*nodes);
}

// The ids of the elements xmllint selects with the XPath expression, in
// document order.
std::vector<std::string> xmllintIds(const std::string& xpath) {
    bool ok = false;
    const std::string output = vantorel::testing::runTool(
        "xmllint --xpath \"" + xpath + "/@id\" '" + kSelectXml + "' 2>/dev/null", ok);
    std::vector<std::string> ids;
    static const std::regex idAttribute("id=\"([^\"]*)\"");
    for (std::sregex_iterator it(output.begin(), output.end(), idAttribute), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

class TiXmlSelectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc_.LoadFile(kSelectXml.c_str())) << doc_.ErrorDesc(); }

    TiXmlNode* node(const char* absolutePath) {
        TiXmlNode* found = TiXmlUtil::selectSingleNode(&doc_, absolutePath);
        EXPECT_NE(found, nullptr) << absolutePath;
        return found;
    }

    TiXmlDocument doc_;
};

struct OracleCase {
    const char* context; // a path from the document to the context node
    const char* path;    // our path from the context node
    const char* xpath;   // the same selection in XPath
};

// Plain paths against libxml2's XPath: the same elements in the same order.
TEST_F(TiXmlSelectTest, MatchesXPathOnPlainPaths) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xmllint")) << "xmllint is not installed";
    const OracleCase cases[] = {
        {"/", "./twx/points/point/projected", "/twx/points/point/projected"},
        {"/twx/points", "./point/projected", "/twx/points[1]/point/projected"},
        {"/twx/points/point/projected", "/twx/points/point", "/twx/points/point"},
        {"/twx/points/point/projected", "/twx/fields/field[@name='x']", "/twx/fields/field[@name='x']"},
        {"/twx/points/point", "../point[@kind=gps]", "/twx/points[1]/point[1]/../point[@kind='gps']"},
        {"/twx/points", "../*/point/projected", "/twx/points[1]/../*/point/projected"},
        {"/twx/points", "../point", "/twx/points[1]/../point"},
        {"/twx", "./*[@id=*]", "/twx/*[@id]"},
        {"/twx", "./*/*[@kind=*]/projected", "/twx/*/*[@kind]/projected"},
        {"/twx/fields", "./field[@name='a/b']", "/twx/fields/field[@name='a/b']"},
        {"/twx/fields", "./field[@name='x&y']", "/twx/fields/field[@name='x&y']"},
        {"/twx/fields", "./field[@name=z]", "/twx/fields/field[@name='z']"},
        {"/twx", "./points/note/point", "/twx/points/note/point"},
    };
    for (const OracleCase& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " " + c.path);
        const std::vector<std::string> expected = xmllintIds(c.xpath);
        EXPECT_EQ(selectIds(node(c.context), c.path), expected);
    }
    // The oracle really selected something in most cases.
    EXPECT_EQ(xmllintIds("/twx/points/point/projected"), (std::vector<std::string>{"a1", "a2", "b1", "c1"}));
}

TEST_F(TiXmlSelectTest, ParentPathLooksOnlyBelowTheParent) {
    // p1 has point children, but its parent has none.
    EXPECT_TRUE(selectIds(node("/twx/points"), "../point").empty());
    EXPECT_EQ(selectIds(node("/twx/points"), "./point"), (std::vector<std::string>{"a", "b"}));
    // One "../" climbs one level; the document has no parent.
    EXPECT_EQ(selectIds(node("/twx/points/point"), "../note"), (std::vector<std::string>{"n1"}));
    EXPECT_TRUE(selectIds(&doc_, "../twx").empty());
}

TEST_F(TiXmlSelectTest, RootPathGivesTheSameMatchesFromEveryNode) {
    const std::vector<std::string> expected{"a", "b", "c"};
    for (const char* context : {"/", "/twx", "/twx/points/point/projected", "/twx/fields/field"})
        EXPECT_EQ(selectIds(node(context), "/twx/points/point"), expected) << context;
    // "/" alone and "./" alone select the starting node itself.
    std::unique_ptr<TiXmlNodeList> root(TiXmlUtil::selectNodes(node("/twx/fields"), "/"));
    ASSERT_EQ(root->count(), 1u);
    EXPECT_EQ(root->at(0), &doc_);
    EXPECT_EQ(selectIds(node("/twx/fields"), "./"), (std::vector<std::string>{"f"}));
}

TEST_F(TiXmlSelectTest, UnparsablePathSelectsNothingAndLogsOnce) {
    for (const char* path : {"points", "twx/points", "//twx", "", ".", "..", "~/twx"}) {
        logCapture.start();
        const std::vector<std::string> ids = selectIds(node("/twx"), path);
        const std::string log = logCapture.stop();
        EXPECT_TRUE(ids.empty()) << path;
        const std::string entry = std::string("can't parse ") + path + "\n";
        EXPECT_TRUE(log.size() >= entry.size() && log.compare(log.size() - entry.size(), entry.size(), entry) == 0)
            << log;
        EXPECT_EQ(log.find("can't parse"), log.rfind("can't parse")) << log;
        EXPECT_NE(log.find("vantorel::toolkit::TiXmlUtil::selectNodes"), std::string::npos) << log;
    }
    // A sound path logs nothing.
    logCapture.start();
    selectIds(node("/twx"), "./points");
    EXPECT_EQ(logCapture.stop(), "");
}

TEST_F(TiXmlSelectTest, SingleNodeAndAppendingOverload) {
    TiXmlNode* first = TiXmlUtil::selectSingleNode(&doc_, "/twx/points/point/projected");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->ToElement()->Attribute("id"), "a1");
    EXPECT_EQ(TiXmlUtil::selectSingleNode(&doc_, "/twx/nothing"), nullptr);
    EXPECT_EQ(TiXmlUtil::selectSingleNode(nullptr, "./twx"), nullptr);

    TiXmlNodeList list;
    TiXmlUtil::selectNodes(&doc_, "/twx/fields/field[@name=y]", list);
    TiXmlUtil::selectNodes(&doc_, "/twx/points/point[@id=c]", list);
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"fy", "c"}));
    EXPECT_FALSE(list.owns());

    std::unique_ptr<TiXmlNodeList> none(TiXmlUtil::selectNodes(nullptr, "./twx"));
    EXPECT_EQ(none->count(), 0u);
}

// "*" takes every kind of child node; a condition or a name only elements.
TEST(TiXmlSelect, StarStepAndNodeKinds) {
    TiXmlDocument doc;
    doc.Parse("<r><a x=\"1\"/>a<!--a--><b x=\"2\"/><c/></r>");
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    TiXmlNode* r = doc.RootElement();
    std::unique_ptr<TiXmlNodeList> all(TiXmlUtil::selectNodes(r, "./*"));
    ASSERT_EQ(all->count(), 5u);
    EXPECT_NE(all->at(1)->ToText(), nullptr);
    EXPECT_NE(all->at(2)->ToComment(), nullptr);

    std::unique_ptr<TiXmlNodeList> withX(TiXmlUtil::selectNodes(r, "./*[@x=*]"));
    ASSERT_EQ(withX->count(), 2u);
    EXPECT_EQ(withX->at(0)->ValueStr(), "a");
    EXPECT_EQ(withX->at(1)->ValueStr(), "b");

    // The text and the comment read "a" too, but are no a elements.
    std::unique_ptr<TiXmlNodeList> named(TiXmlUtil::selectNodes(r, "./a"));
    ASSERT_EQ(named->count(), 1u);
    EXPECT_NE(named->at(0)->ToElement(), nullptr);

    // The value must match exactly; an attribute without '=' must be empty.
    EXPECT_EQ(TiXmlUtil::selectSingleNode(r, "./*[@x='2']"), r->FirstChildElement("b"));
    EXPECT_EQ(TiXmlUtil::selectSingleNode(r, "./*[@x=2 ]"), nullptr);
    EXPECT_EQ(TiXmlUtil::selectSingleNode(r, "./*[@x]"), nullptr);
}

// A bracket after a backslash neither opens nor closes a condition, so the
// '/' after it stays inside the condition.
TEST(TiXmlSelect, EscapedBracketsDoNotEndTheCondition) {
    TiXmlDocument doc;
    doc.Parse("<r><a x=\"p\\]/q\"><b/></a><a x=\"p\"/></r>");
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    TiXmlNode* r = doc.RootElement();
    EXPECT_EQ(TiXmlUtil::selectSingleNode(r, "./a[@x='p\\]/q']/b"), r->FirstChildElement("a")->FirstChild());
    EXPECT_EQ(TiXmlUtil::selectSingleNode(r, "./a[@x='p]/q']/b"), nullptr);
}

TEST(TiXmlBuild, SetAttributeNeedsNameAndValue) {
    TiXmlElement element("e");
    TiXmlUtil::setAttribute(&element, "a", "1");
    EXPECT_STREQ(element.Attribute("a"), "1");
    TiXmlUtil::setAttribute(&element, "a", "");
    EXPECT_STREQ(element.Attribute("a"), "1");
    TiXmlUtil::setAttribute(&element, "", "2");
    EXPECT_EQ(element.FirstAttribute(), element.LastAttribute());
    TiXmlUtil::setAttribute(&element, "a", "\xc3\xa9<&");
    EXPECT_STREQ(element.Attribute("a"), "\xc3\xa9<&");
    TiXmlUtil::setAttribute(nullptr, "a", "1");
}

TEST(TiXmlBuild, NewTextElement) {
    EXPECT_EQ(TiXmlUtil::newTextElement("", "text"), nullptr);

    std::unique_ptr<TiXmlElement> empty(TiXmlUtil::newTextElement("name", ""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ValueStr(), "name");
    EXPECT_EQ(empty->FirstChild(), nullptr);

    std::unique_ptr<TiXmlElement> full(TiXmlUtil::newTextElement("name", "a < b"));
    ASSERT_NE(full->FirstChild(), nullptr);
    EXPECT_EQ(full->FirstChild(), full->LastChild());
    ASSERT_NE(full->FirstChild()->ToText(), nullptr);
    EXPECT_STREQ(full->GetText(), "a < b");
}

} // namespace
