#include "testsupport/Command.h"
#include "PythonOracle.h"

#include "toolkit/files/TempDir.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"

#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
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
    using vantorel::testing::shellQuoted;
    const std::string output =
        vantorel::testing::runCommand("xmllint --xpath " + shellQuoted(xpath + "/@id") + " " + shellQuoted(kSelectXml) +
                                      " 2>/dev/null")
            .output;
    std::vector<std::string> ids;
    static const std::regex idAttribute("id=\"([^\"]*)\"");
    for (std::sregex_iterator it(output.begin(), output.end(), idAttribute), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

class TiXmlSelectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TiXmlLoad::fromFile(doc_, kSelectXml.c_str())) << doc_.ErrorDesc(); }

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
    ASSERT_TRUE(vantorel::testing::toolAvailable("xmllint")) << vantorel::testing::missingTool("xmllint");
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
    ASSERT_TRUE(TiXmlLoad::fromBytes(doc, "<r><a x=\"1\"/>a<!--a--><b x=\"2\"/><c/></r>")) << doc.ErrorDesc();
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
    ASSERT_TRUE(TiXmlLoad::fromBytes(doc, "<r><a x=\"p\\]/q\"><b/></a><a x=\"p\"/></r>")) << doc.ErrorDesc();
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

// ------------------------------------------------------------ TiXmlLoad

// A copy of bytes that ends right before an inaccessible page, so reading
// one byte past it crashes in every build.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_ = (bytes.size() / page + 2) * page;
        void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        char* guard = base_ ? base_ + size_ - page : nullptr;
        if (!guard || mprotect(guard, page, PROT_NONE) != 0) {
            ADD_FAILURE() << "no guarded mapping";
            return;
        }
        char* start = guard - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        view_ = std::string_view(start, bytes.size());
    }
    ~GuardedBytes() {
        if (base_)
            munmap(base_, size_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::string_view view() const { return view_; }

private:
    char* base_ = nullptr;
    size_t size_ = 0;
    std::string_view view_;
};

class TiXmlLoadTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = std::string(folder_.path().c_str()) + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The bytes as Python's UTF-8 decoder repairs them, U+FFFD for each
    // maximal ill-formed subpart.
    static std::vector<std::string> pythonRepaired(const std::vector<std::string>& texts) {
        std::vector<std::string> expressions;
        for (const std::string& text : texts)
            expressions.push_back("bytes.fromhex(\"" + oracle::hexOf(text) +
                                  "\").decode(\"utf-8\", \"replace\").encode(\"utf-8\")");
        return oracle::pythonBytesList(expressions);
    }

    TempDir folder_;
};

// Endings that begin a multi-byte sequence, or are no UTF-8 at all; the
// first makes the six bytes "<r>ab\xD0".
const std::vector<std::string> kBadEndings = {
    "\xD0",         "\xE2\x82",     "\xF0\x9F\x98", "\xF4\x8F\xBF", "\xF4", "\xE0\x80", "\xED\xA0",
    "\xF4\x90\x80", "\xC0\xAF",     "\xC1",         "\x80",         "\xF8", "\xFE",     "\xFF",
};

// A text cut inside a sequence fails with the error of the same text cut just
// before the sequence, read from a file or from bytes that end at an
// inaccessible page. TinyXML stepping past the end of its own copy crashes
// nothing; a memory checker (valgrind) shows it, as it showed for LoadFile.
TEST_F(TiXmlLoadTest, TextEndingInsideASequenceFailsWithinItsBytes) {
    for (const std::string& ending : kBadEndings) {
        for (const std::string& prefix : {std::string("<r>ab"), std::string("<r a=\"b")}) {
            const std::string text = prefix + ending;
            SCOPED_TRACE(oracle::hexOf(text));
            TiXmlDocument fromBytes;
            EXPECT_FALSE(TiXmlLoad::fromBytes(fromBytes, GuardedBytes(text).view(), TIXML_ENCODING_UTF8));
            TiXmlDocument fromFile;
            EXPECT_FALSE(TiXmlLoad::fromFile(fromFile, write("cut.xml", text).c_str(), TIXML_ENCODING_UTF8));
            // The same error as for the text without its last sequence.
            TiXmlDocument shorter;
            TiXmlLoad::fromBytes(shorter, prefix, TIXML_ENCODING_UTF8);
            for (const TiXmlDocument* document : {&fromBytes, &fromFile}) {
                EXPECT_EQ(document->ErrorId(), shorter.ErrorId());
                EXPECT_STREQ(document->ErrorDesc(), shorter.ErrorDesc());
            }
        }
    }
}

// Each ill-formed stretch becomes U+FFFD, as Python's decoder replaces it,
// and the markup after it stays markup.
TEST_F(TiXmlLoadTest, InvalidSequencesBeforeMarkupBecomeReplacementCharacters) {
    std::vector<std::string> stretches = kBadEndings;
    stretches.push_back("\xC3\xA9\xE2\x82\xAC"); // valid text stays as it is
    const std::vector<std::string> repaired = pythonRepaired(stretches);
    ASSERT_EQ(repaired[0], "\xEF\xBF\xBD");
    for (size_t i = 0; i < stretches.size(); ++i) {
        SCOPED_TRACE(oracle::hexOf(stretches[i]));
        const std::string text = "<r a=\"" + stretches[i] + "\"><b>ab" + stretches[i] + "</b><c/></r>";
        TiXmlDocument fromBytes;
        ASSERT_TRUE(TiXmlLoad::fromBytes(fromBytes, GuardedBytes(text).view())) << fromBytes.ErrorDesc();
        TiXmlDocument fromFile;
        ASSERT_TRUE(TiXmlLoad::fromFile(fromFile, write("bad.xml", text).c_str(), TIXML_ENCODING_UTF8))
            << fromFile.ErrorDesc();
        for (const TiXmlDocument* document : {&fromBytes, &fromFile}) {
            const TiXmlElement* root = document->RootElement();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(*root->Attribute(std::string("a")), repaired[i]);
            EXPECT_EQ(root->FirstChildElement("b")->GetText(), "ab" + repaired[i]);
            EXPECT_NE(root->FirstChildElement("c"), nullptr);
        }
    }
}

// The declared encoding decides how the text reads. TinyXML reads UTF-8
// after a byte-order mark, by a UTF-8 declaration, without any (a text that
// names no encoding is UTF-8), or when told to: there ill-formed bytes are
// repaired and character references give their UTF-8. Other declarations
// and the legacy setting keep the bytes, and TinyXML's single byte for a
// reference (U+1F600 cut to a NUL that ends the text).
TEST_F(TiXmlLoadTest, OnlyTextReadAsUtf8IsRepairedAndGetsReferencesAsUtf8) {
    struct Case {
        const char* name;
        const char* head;
        TiXmlEncoding encoding;
        bool utf8;
    };
    const Case cases[] = {
        {"no declaration", "", TIXML_ENCODING_UNKNOWN, true},
        {"white space and a comment first", " \n<!-- c -->", TIXML_ENCODING_UNKNOWN, true},
        {"declaration without encoding", "<?xml version=\"1.0\"?>", TIXML_ENCODING_UNKNOWN, true},
        {"utf8 in any case", "  <?XML version='1.0' encoding='utf8'?>", TIXML_ENCODING_UNKNOWN, true},
        {"byte-order mark first", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         TIXML_ENCODING_UNKNOWN, true},
        {"UTF-8 asked", "", TIXML_ENCODING_UTF8, true},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", TIXML_ENCODING_UNKNOWN, false},
        {"Latin-1 declared, UTF-8 asked", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", TIXML_ENCODING_UTF8,
         true},
        {"legacy asked", "", TIXML_ENCODING_LEGACY, false},
    };
    const std::string body = "<r a=\"\xE9\" b=\"&#xE9;|&#233;|&#x1F600;\">caf\xE9<s>&#xE9;|&#233;|&#x1F600;</s></r>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.head + body;
        TiXmlDocument fromBytes;
        ASSERT_TRUE(TiXmlLoad::fromBytes(fromBytes, text, c.encoding)) << fromBytes.ErrorDesc();
        TiXmlDocument fromFile;
        ASSERT_TRUE(TiXmlLoad::fromFile(fromFile, write("encoded.xml", text).c_str(), c.encoding))
            << fromFile.ErrorDesc();
        const std::string repaired = c.utf8 ? "caf\xEF\xBF\xBD" : "caf\xE9";
        const std::string references = c.utf8 ? "\xC3\xA9|\xC3\xA9|\xF0\x9F\x98\x80" : "\xE9|\xE9|";
        for (const TiXmlDocument* document : {&fromBytes, &fromFile}) {
            const TiXmlElement* root = document->RootElement();
            EXPECT_EQ(root->GetText(), repaired);
            EXPECT_EQ(*root->Attribute(std::string("a")), repaired.substr(3));
            EXPECT_STREQ(root->FirstChildElement("s")->GetText(), references.c_str());
            EXPECT_STREQ(root->Attribute("b"), references.c_str());
        }
    }
}

// Well-formed documents read as TinyXML's own LoadFile reads them: line ends,
// byte-order mark, declarations, entities, white space under the process's
// condensing setting, trailing NULs, and the place of a parse error.
TEST_F(TiXmlLoadTest, WellFormedFilesReadAsTinyXmlReadsThem) {
    struct Case {
        std::string text;
        bool utf8; // valid UTF-8, so also read with TIXML_ENCODING_UTF8
    };
    const Case cases[] = {
        {"<r>\r\n  <a x='1'>one\r\ntwo\rthree</a><![CDATA[c\r\nd\re]]>\r</r>\r\n", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9\xE2\x82\xAC &#233;&#x20AC;&lt;</r>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"\xE9\">\xE9 &#233;</r>", false},
        {"<r>&#233; &amp;</r>", true},
        {"<!-- c --><r>   spaced \n\t  text  </r>  <!-- after -->", true},
        {std::string("<r/>\0\0", 6), true},
        {"<r>\r\n<a>\r\n\r\n  <b></a></r>", true},
        {"<r>\r\n<a x='1' x='2'/></r>", true},
        {"   ", true},
    };
    for (const Case& c : cases) {
        const std::string& text = c.text;
        SCOPED_TRACE(text);
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            if (encoding == TIXML_ENCODING_UTF8 && !c.utf8)
                continue;
            const std::string path = write("same.xml", text);
            // A text with neither byte-order mark nor declaration names no
            // encoding: it reads as TinyXML reads it when told UTF-8.
            const bool namesNoEncoding = text.rfind("\xEF\xBB\xBF", 0) != 0 && text.rfind("<?xml", 0) != 0;
            TiXmlDocument expected;
            const bool loaded = expected.LoadFile(
                path.c_str(), encoding == TIXML_ENCODING_UNKNOWN && namesNoEncoding ? TIXML_ENCODING_UTF8 : encoding);
            TiXmlDocument fromFile;
            TiXmlDocument fromBytes;
            EXPECT_EQ(TiXmlLoad::fromFile(fromFile, path.c_str(), encoding), loaded);
            EXPECT_EQ(TiXmlLoad::fromBytes(fromBytes, text, encoding), loaded);
            for (const TiXmlDocument* document : {&fromFile, &fromBytes}) {
                TiXmlPrinter ours;
                TiXmlPrinter theirs;
                document->Accept(&ours);
                expected.Accept(&theirs);
                EXPECT_EQ(ours.Str(), theirs.Str()) << encoding;
                EXPECT_EQ(document->ErrorId(), expected.ErrorId()) << encoding;
                EXPECT_EQ(document->ErrorRow(), expected.ErrorRow()) << encoding;
                EXPECT_EQ(document->ErrorCol(), expected.ErrorCol()) << encoding;
            }
            EXPECT_STREQ(fromFile.Value(), expected.Value());
        }
    }
}

// A NUL would end TinyXML's reading silently: one with text after it is
// refused, NULs that only end the text are not.
TEST_F(TiXmlLoadTest, NulBeforeMoreTextIsRefused) {
    const std::string refused[] = {std::string("<r>a\0b</r>", 10), std::string("<r/>\0 ", 6),
                                   std::string("<\0r\0/\0>\0", 8)};
    for (const std::string& text : refused) {
        SCOPED_TRACE(oracle::hexOf(text));
        TiXmlDocument document;
        EXPECT_FALSE(TiXmlLoad::fromBytes(document, text));
        EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_EMBEDDED_NULL);
        EXPECT_EQ(document.ErrorRow(), 0);
        EXPECT_EQ(document.FirstChild(), nullptr);
    }
    TiXmlDocument onlyNuls;
    EXPECT_FALSE(TiXmlLoad::fromBytes(onlyNuls, std::string(3, '\0')));
    EXPECT_EQ(onlyNuls.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
}

// A load replaces what the document held, error included; a file that
// cannot be read gives TinyXML's message without a place.
TEST_F(TiXmlLoadTest, LoadReplacesContentAndReportsUnreadableFiles) {
    TiXmlDocument document;
    const String absent = (std::string(folder_.path().c_str()) + "absent.xml").c_str();
    for (const String& path : {absent, folder_.path()}) {
        ASSERT_TRUE(TiXmlLoad::fromBytes(document, "<old/>"));
        EXPECT_FALSE(TiXmlLoad::fromFile(document, path));
        EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
        EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
        EXPECT_EQ(document.ErrorRow(), 0);
        EXPECT_EQ(document.FirstChild(), nullptr);
        EXPECT_STREQ(document.Value(), path.c_str());
    }
    ASSERT_TRUE(TiXmlLoad::fromFile(document, write("new.xml", "<new/>").c_str()));
    EXPECT_FALSE(document.Error());
    EXPECT_STREQ(document.FirstChild()->Value(), "new");
    EXPECT_EQ(document.FirstChild(), document.LastChild());
}

// Keeping white space leaves a text as written (line breaks, leading and
// trailing spaces; CR LF still becomes LF), from bytes and from files alike,
// while condensing makes one space of each run and trims the ends. The
// default condenses, also right after a load that kept white space.
TEST_F(TiXmlLoadTest, KeepLeavesTextsAsWrittenAndTheDefaultStillCondenses) {
    struct Case {
        std::string xml;
        const char* kept;
        const char* condensed;
    };
    const std::vector<Case> cases = {
        {"<r>\n  first line\n\tsecond  line  \n</r>", "\n  first line\n\tsecond  line  \n", "first line second line"},
        {"<r>  a\r\nb  </r>", "  a\nb  ", "a b"},
        {"<r><c> x </c>\n\n<c>y\n</c></r>", " x ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string path = write("text.xml", c.xml);
        for (const bool fromFile : {false, true}) {
            const auto load = [&](TiXmlDocument& document, auto... whiteSpace) {
                return fromFile ? TiXmlLoad::fromFile(document, path.c_str(), TIXML_DEFAULT_ENCODING, whiteSpace...)
                                : TiXmlLoad::fromBytes(document, c.xml, TIXML_DEFAULT_ENCODING, whiteSpace...);
            };
            const auto firstText = [](const TiXmlDocument& document) {
                const TiXmlElement* element = document.RootElement();
                if (element && element->FirstChildElement())
                    element = element->FirstChildElement();
                return std::string(element && element->GetText() ? element->GetText() : "(none)");
            };
            TiXmlDocument kept, condensed, byDefault;
            ASSERT_TRUE(load(kept, TiXmlWhiteSpace::Keep));
            ASSERT_TRUE(load(condensed, TiXmlWhiteSpace::Condense));
            ASSERT_TRUE(load(kept, TiXmlWhiteSpace::Keep));
            ASSERT_TRUE(load(byDefault));
            EXPECT_EQ(firstText(kept), c.kept);
            EXPECT_EQ(firstText(condensed), c.condensed);
            EXPECT_EQ(firstText(byDefault), c.condensed);
        }
    }
    // A keeping load that fails leaves the default condensing too.
    TiXmlDocument broken, byDefault;
    EXPECT_FALSE(TiXmlLoad::fromBytes(broken, "<r>\n a \n<x></r>", TIXML_DEFAULT_ENCODING, TiXmlWhiteSpace::Keep));
    ASSERT_TRUE(TiXmlLoad::fromBytes(byDefault, "<r>\n a \n</r>"));
    EXPECT_STREQ(byDefault.RootElement()->GetText(), "a");
}

} // namespace
