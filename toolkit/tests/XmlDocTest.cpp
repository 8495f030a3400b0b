/*
 * Parses small texts into document trees and compares each result with a compact one-line picture
 * instead of probing node by node. Text goes through parsed() into an owned document, then shape()
 * renders the root and prologNodes() the nodes kept before it, so an expectation is a plain
 * string. Other tests fill a document through load or loadFile, change a tree and look again, or
 * call the escaping functions directly. The last test writes the printed form to a scratch folder
 * and lets external tools judge it. The tests share no state, as each builds its own documents.
 */
#include "toolkit/xml/XmlDoc.h"

#include "toolkit/ByteStream.h"
#include "toolkit/tests/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vantorel::toolkit;

namespace {

// Passes pointer and length, so a NUL inside the text reaches the parser instead of ending the
// string early. The caller owns the result. Tests use it without a null check, since failed input
// also comes back as a document, with error() set.
std::unique_ptr<XmlDoc> parsed(const std::string& text) {
    return std::unique_ptr<XmlDoc>(XmlDoc::parse(text.data(), text.size()));
}

std::string xmlDocStr(const String& s) { return s.toStdString(); }

// A compact picture of a tree: name[attr=value,...](children) for elements,
// E:name for empty elements, "text" for content, C: comments, D: CDATA,
// U: unknown markup.
std::string shape(const XmlElement* node) {
    // The four value kinds are tested first because they are drawn by their value and return at
    // once; what falls through is an element drawn by name, attributes and children.
    if (auto* content = dynamic_cast<const XmlDoc::Content*>(node))
        return "\"" + xmlDocStr(content->value()) + "\"";
    if (auto* comment = dynamic_cast<const XmlDoc::Comment*>(node))
        return "C:" + xmlDocStr(comment->value());
    if (auto* cdata = dynamic_cast<const XmlDoc::Cdata*>(node))
        return "D:" + xmlDocStr(cdata->value());
    if (auto* unknown = dynamic_cast<const XmlDoc::UnknownElement*>(node))
        return "U:" + xmlDocStr(unknown->value());
    // An empty element still has a name and may have attributes, so it gets only a prefix here and
    // shares the code below: <e x='1'/> becomes E:e[x=1].
    std::string out = dynamic_cast<const XmlDoc::EmptyElement*>(node) ? "E:" : "";
    out += xmlDocStr(node->name());
    if (!node->attributes().empty()) {
        out += "[";
        for (const auto& attribute : node->attributes())
            out += xmlDocStr(attribute.first) + "=" + xmlDocStr(attribute.second) + ",";
        // Each attribute leaves a trailing comma, and the last one is turned into the bracket:
        // a[x=1,y=2, becomes a[x=1,y=2]. With no attributes this would overwrite the opening
        // bracket, hence the emptiness test; the child list below works the same way.
        out.back() = ']';
    }
    if (node->childCount()) {
        out += "(";
        for (const XmlElement* child : node->children())
            out += shape(child) + ",";
        out.back() = ')';
    }
    return out;
}

// Every node ends with a semicolon, the last one too, so a single comment d gives "C:d;" and an
// empty string means that no node was kept.
std::string prologNodes(const XmlDoc& doc) {
    std::string out;
    for (const XmlElement* node : doc.prolog().nodes())
        out += shape(node) + ";";
    return out;
}

struct LeniencyCase {
    const char* input;
    const char* root;     // shape of the root
    const char* prolog;   // shapes of the prolog's nodes
    // True when error() must be non-null; the message is then checked as well.
    bool error;
};

TEST(XmlDocParse, LenientCases) {
    // Rules the rows pin down: the first element is the root and what follows it is ignored. Nodes
    // before it are kept only after an XML declaration, so the comment c is dropped while d stays.
    // A '>' ends a tag even inside quotes: in <b x='1>2'/>t the value is cut to 1 and 2'/>t
    // becomes b's text. A stray </x> at the start stops the parse, which counts as an error only
    // if no declaration came before it.
    const LeniencyCase cases[] = {
        {"<a x='1' y=\"2\">  one \n\t  two  </a>", "a[x=1,y=2](\"one two\")", "", false},
        {"<a><b/>t</a>", "a(E:b,\"t\")", "", false},
        {"<e/><a>ignored</a>", "E:e", "", false},
        {"<e x='1'/>", "E:e[x=1]", "", false},
        {"<a><b></a></b>", "a(b)", "", false},
        {"</x><a>t</a>", "U:", "", true},
        {"<?xml version='1.0'?></x><a>t</a>", "U:", "", false},
        {"text only", "U:", "", true},
        {"", "U:", "", true},
        {"<a v='&lt;b&amp;'>&lt;</a>", "a[v=<b&](\"<\")", "", false},
        {"<!--c--><?xml version='1.0'?><!--d--><a/>", "E:a", "C:d;", false},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "E:a", "U:<!DOCTYPE a>;", false},
        {"<!DOCTYPE a><a/>", "E:a", "", false},
        {"<?xml encoding='UTF-8'?><a/>", "E:a", "", false},
        {"<a><!--x--><![CDATA[<&>]]><?pi x?></a>", "a(C:x,D:<&>,U:<?pi x?>)", "", false},
        {"<a><!-- y ---></a>", "a(C: y -)", "", false},
        {"<a>unclosed <b>text", "a(\"unclosed\",b(\"text\"))", "", false},
        {"<a><b x='1>2'/>t</a>", "a(b[x=1](\"2'/>t\"))", "", false},
        {"<a>x</a>trailing<b/>", "a(\"x\")", "", false},
        {"<a><1>after</a>", "a(U:<1>)", "", false},
        {"<\xC3\xA9l\xC3\xA9ment>\xE2\x82\xAC</\xC3\xA9l\xC3\xA9ment>", "\xC3\xA9l\xC3\xA9ment(\"\xE2\x82\xAC\")", "",
         false},
        {"<a>ok\xFF more</a>", "a(\"ok\")", "", false},
    };
    for (const LeniencyCase& c : cases) {
        auto doc = parsed(c.input);
        // root() is dereferenced for failed input too: it then gives an unknown element without a
        // value, drawn as "U:".
        EXPECT_EQ(shape(doc->root()), c.root) << c.input;
        EXPECT_EQ(prologNodes(*doc), c.prolog) << c.input;
        EXPECT_EQ(doc->error() != nullptr, c.error) << c.input;
        if (c.error) {
            EXPECT_STREQ(doc->error(), "no prolog nor root element found");
        }
    }
}

// A NUL byte ends the input as invalid UTF-8 does: texts cut at it could
// not hold it, and printing then reading back would lose some of it.
TEST(XmlDocParse, NulByteEndsTheInput) {
    // The lengths are given by hand because a string built from a bare literal would stop at the
    // first NUL. The first one is 3+3 for the opening tags, 2 for the letters, 3 NULs and 4+4 for
    // the closing tags, 19 in all.
    for (const std::string& text : {std::string("<r><x>af\0\0\0</x></r>", 19), std::string("<r a='1\0'>t</r>", 15),
                                     std::string("<r><!--c\0--></r>", 16)}) {
        auto doc = parsed(text);
        const String printed = doc->toString();
        // byteLength() counts the terminator, hence the minus one. A NUL inside the text would
        // make the C string shorter than that.
        EXPECT_EQ(std::string(printed.c_str()).size(), printed.byteLength() - 1u) << "no NUL in the text";
        // Printing must be stable: the printed text, read and printed again, has to come out byte
        // for byte the same.
        auto again = parsed(xmlDocStr(printed));
        EXPECT_EQ(xmlDocStr(again->toString()), xmlDocStr(printed));
    }
    EXPECT_EQ(shape(parsed(std::string("<a>ok\0more</a>", 14))->root()), "a(\"ok\")");
}

TEST(XmlDocParse, Declaration) {
    auto doc = parsed("<?xml version='1.0' encoding=\"UTF-8\" standalone='yes'?>\n<r/>");
    EXPECT_EQ(xmlDocStr(doc->prolog().version), "1.0");
    EXPECT_EQ(xmlDocStr(doc->prolog().encoding), "UTF-8");
    EXPECT_EQ(xmlDocStr(doc->prolog().standalone), "yes");
    // Values come out in double quotes whichever quote was read, and the declaration and the root
    // each end with a line feed.
    EXPECT_EQ(xmlDocStr(doc->toString()), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r/>\n");
    // A declaration alone is no error.
    EXPECT_EQ(parsed("<?xml version='1.0'?>")->error(), nullptr);
}

// Nodes that carry the same name may share its text: changing one node's
// name or attributes must leave the others as they were read.
TEST(XmlDocParse, RepeatedNamesStayIndependent) {
    auto doc = parsed("<a k='1'><a k='2'>t</a><a k='3'/><a k='4'/></a>");
    // The name a and the attribute name k both occur four times in the input. The three edits
    // below touch an element name, an attribute name and an attribute value, each on a different
    // child, so a change that leaked through shared text would show in another node.
    XmlElement* root = doc->root();
    root->child(0)->setName("b");
    root->child(1)->attributes()[0].first = "m";
    root->child(2)->attributes()[0].second = "9";
    EXPECT_EQ(shape(root), "a[k=1](b[k=2](\"t\"),E:a[m=3],E:a[k=9])");
    EXPECT_EQ(xmlDocStr(root->name()), "a");
}

// Texts are cut to exactly their bytes whatever their length: around the
// sizes a text starts with, and long ones with references in them.
TEST(XmlDocParse, TextsOfEveryLength) {
    for (size_t length : {1u, 14u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
        const std::string text(length, 'x');
        const std::string escaped = text + "&amp;" + text;
        // The same text serves as element name, attribute name and comment, and its escaped form
        // as attribute value and content. Decoding shrinks a value in place of its length in the
        // source: for length 15 the source has 15+5+15 = 35 bytes and the result 31.
        auto doc = parsed("<" + text + " " + text + "='" + escaped + "'>" + escaped + "<!--" + text + "--></" + text + ">");
        EXPECT_EQ(shape(doc->root()), text + "[" + text + "=" + text + "&" + text + "](\"" + text + "&" + text + "\",C:" +
                                          text + ")")
            << length;
    }
}

TEST(XmlDocParse, ParentsAndIndices) {
    auto doc = parsed("<a><b/><c>t</c></a>");
    XmlElement* c = doc->root()->child(1);
    EXPECT_EQ(c->parent(), doc->root());
    EXPECT_EQ(c->index(), 1u);
    EXPECT_EQ(xmlDocStr(c->text()), "t");
    EXPECT_EQ(xmlDocStr(doc->root()->text()), "");  // first child is the empty element b
    // Replaces the existing text instead of adding to it: the copy made below shows c with the one
    // child "u".
    c->setText("u");
    EXPECT_EQ(xmlDocStr(c->text()), "u");

    // The caller owns the clone. It is taken after setText, so it must carry the edit, and its
    // children must point to the copy and not to the tree they came from.
    std::unique_ptr<XmlElement> copy(doc->root()->clone());
    EXPECT_EQ(shape(copy.get()), "a(E:b,c(\"u\"))");
    EXPECT_EQ(copy->child(1)->parent(), copy.get());
    EXPECT_EQ(copy->child(1)->index(), 1u);
}

// Long child lists, around the sizes at which the parser's pending lists
// and the tree's deletion change course, keep every child in order with its
// parent and index, beside an inner element whose list is read meanwhile;
// the root may be left unclosed.
TEST(XmlDocParse, LongChildListsKeepOrderAndLinks) {
    for (unsigned count : {62u, 63u, 64u, 127u, 1023u, 1024u, 3000u}) {
        for (bool closed : {true, false}) {
            std::string text = "<r>";
            for (unsigned i = 0; i < count; ++i) {
                text += "<c i='" + std::to_string(i) + "'/>";
                // The inner element follows the c numbered count / 2. For 62 that is i = 31, so
                // inner sits at index 32 and the root has 63 children.
                if (i == count / 2) {
                    text += "<inner>";
                    for (unsigned k = 0; k < 130; ++k)
                        text += "<k>" + std::to_string(k) + "</k>";
                    text += "</inner>";
                }
            }
            text += closed ? "</r>" : "";
            auto doc = parsed(text);
            const XmlElement* root = doc->root();
            ASSERT_EQ(root->childCount(), size_t(count) + 1) << count;
            // Counts the c elements apart from index, because inner takes an index but no number:
            // after it, a child's index is one more than its i value.
            unsigned next = 0;
            for (size_t index = 0; index < root->childCount(); ++index) {
                const XmlElement* child = root->child(index);
                ASSERT_EQ(child->parent(), root) << count << " " << index;
                ASSERT_EQ(child->index(), index) << count;
                if (child->name() == "inner") {
                    ASSERT_EQ(child->childCount(), 130u);
                    for (size_t k = 0; k < 130; ++k) {
                        ASSERT_EQ(child->child(k)->parent(), child);
                        ASSERT_EQ(child->child(k)->index(), k);
                        ASSERT_EQ(xmlDocStr(child->child(k)->text()), std::to_string(k));
                    }
                    continue;
                }
                ASSERT_EQ(xmlDocStr(*child->attribute("i")), std::to_string(next++)) << count;
            }
            EXPECT_EQ(next, count);
        }
    }
}

TEST(XmlDocParse, HostileInputIsBounded) {
    // A long run of '<', and of stray '>' after broken markup (each '<' makes
    // at most one unknown node, so nothing grows quadratically).
    EXPECT_TRUE(parsed(std::string(10u << 20, '<'))->error());
    // The first '>' completes the one unknown node and the million after it are skipped up to
    // <a/>. The declaration is needed for that node to be kept in the prolog, where it can be
    // counted.
    auto stray = parsed("<?xml version='1.0'?><!x" + std::string(1u << 20, '>') + "<a/>");
    ASSERT_EQ(stray->prolog().nodes().size(), 1u);
    EXPECT_EQ(shape(stray->root()), "E:a");

    // Deep nesting is cut at the depth limit; printing, copying and
    // deleting the tree stay within the stack.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    deep += "deep";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    deep += "<!-- after -->";
    auto doc = parsed(deep);
    unsigned depth = 0;
    // Follows first children down and counts the root as 1. The walk ends when child(0) gives null
    // for a node without children.
    for (const XmlElement* e = doc->root(); e; e = e->child(0))
        ++depth;
    EXPECT_EQ(depth, XmlDoc::kMaxDepth);
    // Reaching the limit sets an error but keeps the tree built so far, so an error does not mean
    // that there is nothing to print or copy.
    EXPECT_STREQ(doc->error(), xmlTooDeepMessage().c_str());
    EXPECT_FALSE(doc->toString().isEmpty());
    delete doc->root()->clone();
}

TEST(XmlDocSerialise, Shape) {
    // The input covers the layout rules: a sole text child stays on its parent's line, mixed
    // children get a line each with two more spaces of indent, and <c></c> keeps separate tags
    // where <d/> stays short.
    auto doc = parsed("<a k='&quot;1&apos;'><b>text</b><c></c><d/><e>x<f/></e></a>");
    EXPECT_EQ(xmlDocStr(doc->toString()),
              "<a k=\"&quot;1&apos;\">\n"
              "  <b>text</b>\n"
              "  <c>\n"
              "  </c>\n"
              "  <d/>\n"
              "  <e>\n"
              "    x\n"
              "    <f/>\n"
              "  </e>\n"
              "</a>\n");
    EXPECT_EQ(xmlDocStr(XmlDoc().toString()), "");
}

TEST(XmlDocLoad, Utf16WithoutByteOrderMark) {
    // The declaration names no encoding and no byte-order mark is written, so the byte order can
    // be told only from the bytes themselves.
    const std::u16string text = u"<?xml version=\"1.0\"?><r a=\"\u00e9\">\u20ac</r>";
    for (bool bigEndian : {false, true}) {
        std::string bytes;
        for (char16_t unit : text) {
            // Splits a unit into its bytes: U+20AC gives 20 and AC, stored in that order for big
            // endian and reversed for little endian.
            const char hi = char(unit >> 8), lo = char(unit & 0xFF);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        XmlDoc doc;
        doc.load(bytes.data(), bytes.size());
        EXPECT_EQ(doc.error(), nullptr);
        EXPECT_EQ(shape(doc.root()), "r[a=\xC3\xA9](\"\xE2\x82\xAC\")") << bigEndian;
    }
}

TEST(XmlDocLoad, EmptyOrMissingInput) {
    XmlDoc doc;
    // A null pointer with size zero is accepted as input and reported through error().
    doc.load(nullptr, 0);
    ASSERT_NE(doc.error(), nullptr);
    EXPECT_STREQ(doc.error(), "The application cannot access the file");
    EXPECT_FALSE(doc.loadFile("/nonexistent/file.xml"));
}

TEST(XmlDocParse, FromByteServer) {
    const std::string text = "<a>b</a>";
    MemByteServer server(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::unique_ptr<XmlDoc> doc(XmlDoc::parse(server));
    EXPECT_EQ(shape(doc->root()), "a(\"b\")");
}

TEST(XmlEscape, EscapeAndUnescape) {
    // Control characters become decimal references, while bytes of non-ASCII characters pass
    // unchanged. A raw tab or line feed in an attribute would be read as a space by a conforming
    // parser, so the reference is what preserves it.
    EXPECT_EQ(xmlDocStr(escapeXml("a\t\n\r\x01\"&'<>\xC3\xA9")), "a&#9;&#10;&#13;&#1;&quot;&amp;&apos;&lt;&gt;\xC3\xA9");
    EXPECT_EQ(xmlDocStr(escapeXml("")), "");
    // A reference is either decoded or left exactly as written. D800 is a surrogate and 110000
    // lies beyond the last code point, so both stay; leading zeros count towards the digit limit,
    // so the same number 65 decodes with seven digits and stays with eight.
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;&apos;&gt;&lt;&quot;", "&'><\""},
        {"&#65;&#x41;&#X41;", "AAA"},
        {"&#x20AC;&#128512;", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#00000065;", "&#00000065;"},   // 8 decimal digits
        {"&#0000065;", "A"},              // 7 decimal digits
        {"&#x000000041;", "&#x000000041;"},
        {"&#0;", "&#0;"},
        {"&#;&#x;&foo;", "&#;&#x;&foo;"},
        {"&am&lt;", "&am&lt;"},           // the breaking '&' starts no reference
        {"&lt", "&lt"},
        {"a & b", "a & b"},
        {"\xC3\xA9&lt;", "\xC3\xA9<"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlDocStr(unescapeXml(c.first)), c.second) << c.first;
}

// xmllint accepts what the serialiser writes, and Python's ElementTree reads
// the same names, attributes and texts from input and output.
class XmlDocOracle : public xmltest::ScratchFolderTest {};

TEST_F(XmlDocOracle, SerialisedTextIsWellFormedAndAgrees) {
    const std::string input =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- settings -->\n"
        "<cfg a=\"x &amp; y\" b='&lt;q&gt;'>\n"
        "  <Logging><file level=\"debug\" enabled='no'>  log.txt </file></Logging>\n"
        "  <text>caf\xC3\xA9 &#x20AC; &quot;q&quot;</text>\n"
        "  <empty/><blank></blank>\n"
        "  <data><![CDATA[1 < 2]]></data>\n"
        "</cfg>\n";
    auto doc = parsed(input);
    const std::string out = xmlDocStr(doc->toString());
    const std::string path = writeFile("out.xml", out);
    const std::string original = writeFile("in.xml", input);
    using vantorel::testing::runCommand;
    using vantorel::testing::shellQuoted;
    // Error output is merged into the captured text, so a failure shows what xmllint complained
    // about.
    const auto lint = runCommand("xmllint --noout " + shellQuoted(path) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output << out;

    // Texts are compared with white space collapsed, since the printer trims and indents: "
    // log.txt " and "log.txt" agree. Attributes are sorted because their order carries no meaning
    // in XML. Text that follows a child element is not compared.
    const char* script =
        "import sys, xml.etree.ElementTree as T\n"
        "def walk(e):\n"
        "    t = ' '.join((e.text or '').split())\n"
        "    return [e.tag, sorted(e.attrib.items()), t] + [walk(c) for c in e]\n"
        "print(walk(T.parse(sys.argv[1]).getroot()) == walk(T.parse(sys.argv[2]).getroot()))\n";
    writeFile("compare.py", script);
    const auto compare = runCommand(vantorel::testing::systemPython() + " " + shellQuoted(pathOf("compare.py")) + " " + shellQuoted(original) +
                                    " " + shellQuoted(path) + " 2>&1");
    // The line feed comes from Python's print. A traceback would also land in this output and fail
    // the comparison.
    EXPECT_EQ(compare.output, "True\n") << out;

    XmlDoc reread;
    ASSERT_TRUE(reread.loadFile(path.c_str()));
    EXPECT_EQ(xmlDocStr(reread.toString()), out);
}

} // namespace
