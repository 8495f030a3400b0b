// XmlReader::elementTree against the route it replaces: the element printed
// (outerXml) and parsed again by TinyXML (TiXmlLoad, UTF-8). Both run in
// step over the same document, on every element, with white space kept and
// condensed, and must give the same trees or the same failure.

#include "XmlTestSupport.h"

#include "toolkit/String.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlElementView.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Every byte of a value, so that white space and CRs show.
std::string shownBytes(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == '\\' || byte >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The tree as one text: node kinds, values, CDATA flags and attributes in
// order.
void describe(const TiXmlNode& node, std::string& out, int depth) {
    out += std::string(size_t(depth) * 2, ' ');
    if (const TiXmlElement* element = node.ToElement()) {
        out += "element " + shownBytes(element->ValueStr());
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
            out += " [" + shownBytes(a->NameTStr()) + "=" + shownBytes(a->ValueStr()) + "]";
    } else if (const TiXmlText* text = node.ToText()) {
        out += std::string(text->CDATA() ? "cdata " : "text ") + "\"" + shownBytes(text->ValueStr()) + "\"";
    } else if (node.ToComment()) {
        out += "comment \"" + shownBytes(node.ValueStr()) + "\"";
    } else {
        out += "other " + std::to_string(node.Type()) + " \"" + shownBytes(node.ValueStr()) + "\"";
    }
    out += "\n";
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        describe(*child, out, depth + 1);
}

std::string described(const TiXmlElement* element) {
    std::string out;
    if (element)
        describe(*element, out, 0);
    else
        out = "(none)";
    return out;
}

constexpr const char* kFailed = "failed: ";

// The old route: print, then parse; a refusal of TinyXML's is thrown as
// XmlParseError by its callers.
std::string viaPrintedMarkup(XmlReader& reader, TiXmlWhiteSpace whiteSpace) {
    try {
        const String markup = reader.outerXml();
        TiXmlDocument document;
        if (!TiXmlLoad::fromBytes(document, std::string(markup.c_str()), TIXML_ENCODING_UTF8, whiteSpace))
            return std::string(kFailed) + document.ErrorDesc();
        return described(document.RootElement());
    } catch (const XmlException& e) {
        return std::string(kFailed) + e.message();
    }
}

std::string viaElementTree(XmlReader& reader, TiXmlWhiteSpace whiteSpace) {
    try {
        return described(reader.elementTree(whiteSpace).get());
    } catch (const XmlException& e) {
        return std::string(kFailed) + e.message();
    }
}

// Walks two readers of the text in step and calls compare(first, second)
// on every element, until it answers false or the document breaks off.
template <class Compare>
void walkInStep(const std::string& text, Compare&& compare) {
    XmlReader first(text.data(), unsigned(text.size()), "doc.xml");
    XmlReader second(text.data(), unsigned(text.size()), "doc.xml");
    try {
        while (first.read()) {
            EXPECT_TRUE(second.read());
            if (first.nodeType() != XmlReader::Element)
                continue;
            EXPECT_EQ(second.nodeType(), XmlReader::Element);
            if (!compare(first, second))
                break;
        }
    } catch (const XmlException&) {
        // The document breaks off where both routes stopped comparing.
    }
}

// Compares both routes on every element; the number of elements compared.
int expectSameTrees(const std::string& text, TiXmlWhiteSpace whiteSpace) {
    int compared = 0;
    walkInStep(text, [&](XmlReader& printedRoute, XmlReader& treeRoute) {
        const std::string expected = viaPrintedMarkup(printedRoute, whiteSpace);
        const std::string actual = viaElementTree(treeRoute, whiteSpace);
        EXPECT_EQ(actual, expected) << "element " << compared << " of:\n" << text;
        ++compared;
        return expected.compare(0, std::string(kFailed).size(), kFailed) != 0;
    });
    return compared;
}

// Documents with every kind of node, text and name the two routes meet.
std::vector<std::string> treeDocuments() {
    std::vector<std::string> documents = {
        // Predefined entities and character references.
        "<r><a>x &amp; y &lt;z&gt; &quot;q&quot; &apos;</a>"
        "<b>&#65;&#x42;&#233;&#x1F600;&#13;&#10;&#9;&#32;</b><c>&#13;</c><d>&#32;&#9;</d><e>&#13;  x</e></r>",
        // CDATA sections, blank and empty ones too, beside texts.
        "<r><a><![CDATA[ <x> & ]]></a><b>  <![CDATA[]]>  </b><c>t<![CDATA[  ]]>u</c>"
        "<d><![CDATA[a]]><![CDATA[b]]></d><e><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></e>"
        "<f><![CDATA[]]]]><![CDATA[>]]>x<![CDATA[]]]><![CDATA[]]></f></r>",
        // Comments between texts and alone.
        "<r><!-- top --><a>x<!-- c & < -->y</a><b> <!----> </b><c><!--\xC3\xA9--></c></r>",
        // Blank texts, runs of white space, raw CR LF.
        "<r>\n  <a>  </a>\n\t<b> x  y \n z </b>  <c>\r\n</c><d>\r\n a \r b\r\n</d>"
        "<e>\t\n x</e><f> <g/> </f><h>x<g/> </h></r>",
        // Namespaces: default, prefixed, undeclared default, xml prefix.
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://example.com/gx\">"
        "<Document><gx:Track xmlns:q=\"urn:q\" q:a=\"1\" b=\"2\"><gx:coord>1 2</gx:coord></gx:Track>"
        "<x xmlns=\"\"/><y xml:lang=\"de\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/></Document></kml>",
        // Attribute values with entities, references, quotes, tabs and CRs.
        "<r><a v=\"a&amp;b &lt; &gt; &quot; &apos; &#10;&#13;&#9; \xC3\xA9&#xE9;\" w='\"x\"' "
        "z=\"  spaced \t tab  \n line \r\n end\" e=\"\"/></r>",
        // Non-ASCII texts and names, and byte-order marks in texts.
        "<r><a>Z\xC3\xBCrich \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80</a>"
        "<b>\xEF\xBB\xBF  </b><c>  \xEF\xBB\xBF</c><d>x\xEF\xBB\xBFy</d><e>\xEF\xBB\xBF x</e>"
        "<f>&#xFEFF;</f><g>\xC2\xA0</g><\xC3\xA4 \xC3\xB6=\"\xC3\xBC\">\xC3\x9F</\xC3\xA4></r>",
        // Entity references of the internal subset and processing
        // instructions: TinyXML reads their printed forms its own way.
        "<!DOCTYPE r [<!ENTITY e \"ent\"><!ENTITY m \"<i>m</i>\">]>"
        "<r><a>x&e;y</a><b at=\"&e;\"/><c><?pi data?></c><d><?xml-stylesheet href=\"a\"?></d><f>&m;</f></r>",
        // Namespace values printed unescaped.
        "<r><a xmlns:p=\"urn:a&amp;b\"/><c xmlns:p=\"urn:&#13;\"/>"
        "<d xmlns:p=\"urn:a'b\"/></r>",
        // A placemark as the converters read it.
        "<Placemark id=\"p1\"><name>point 1</name><snippet/><description><![CDATA[<b>bold</b>]]></description>"
        "<Point><coordinates>7.5,46.9</coordinates></Point><ExtendedData><SchemaData schemaUrl=\"#s\">"
        "<SimpleData name=\"kind\">a\n  b</SimpleData></SchemaData></ExtendedData></Placemark>",
    };
    // Broken documents, the break far enough from the start that the reader
    // meets it inside the element: both routes fail alike.
    const std::string lead = "<r><p>" + std::string(64 * 1024, 'x') + "</p>";
    for (const char* broken : {"<a><b></a></r>", "<a>text", "<a>&undeclared;</a></r>", "<a><b>\x01</b></a></r>"})
        documents.push_back(lead + broken);
    return documents;
}

TEST(XmlElementTree, BuildsWhatThePrintedMarkupParsesTo) {
    for (const TiXmlWhiteSpace whiteSpace : {TiXmlWhiteSpace::Keep, TiXmlWhiteSpace::Condense}) {
        SCOPED_TRACE(whiteSpace == TiXmlWhiteSpace::Keep ? "white space kept" : "white space condensed");
        for (const std::string& text : treeDocuments())
            EXPECT_GT(expectSameTrees(text, whiteSpace), 0) << text;
    }
}

// What a reader of fields learns of an element from its tree: name,
// attributes other than namespace declarations, the text children joined,
// and the same of each child element.
void describeFields(const TiXmlElement& element, std::string& out, int depth) {
    out += std::string(size_t(depth) * 2, ' ') + "element " + shownBytes(element.ValueStr());
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        if (a->NameTStr().compare(0, 5, "xmlns") != 0)
            out += " [" + shownBytes(a->NameTStr()) + "=" + shownBytes(a->ValueStr()) + "]";
    }
    std::string text;
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* part = child->ToText())
            text += part->ValueStr();
    }
    out += " text \"" + shownBytes(text) + "\"\n";
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        describeFields(*child, out, depth + 1);
}

// The same through the view, asking it for the attributes the tree has.
void describeFields(XmlElementView view, const TiXmlElement& tree, std::string& out, int depth) {
    out += std::string(size_t(depth) * 2, ' ') + "element " + shownBytes(view.name());
    EXPECT_TRUE(view.isNamed(tree.Value())) << tree.ValueStr();
    for (const TiXmlAttribute* a = tree.FirstAttribute(); a; a = a->Next()) {
        if (a->NameTStr().compare(0, 5, "xmlns") == 0)
            continue;
        const char* value = view.attribute(a->Name());
        out += " [" + shownBytes(a->NameTStr()) + "=" + (value ? shownBytes(value) : "(none)") + "]";
    }
    std::string storage;
    out += " text \"" + shownBytes(std::string(view.text(storage))) + "\"\n";
    XmlElementView child = view.firstChild();
    for (const TiXmlElement* treeChild = tree.FirstChildElement(); treeChild;
         treeChild = treeChild->NextSiblingElement(), child = child.nextSibling()) {
        EXPECT_TRUE(child) << treeChild->ValueStr();
        if (!child)
            return;
        describeFields(child, *treeChild, out, depth + 1);
    }
    EXPECT_FALSE(child) << child.name();
}

// On every element one reader gives its tree and the other a view (or,
// where it gives none, the same tree). Counts the views.
int expectViewsAnswerAsTrees(const std::string& text, int& fallbacks) {
    int views = 0;
    walkInStep(text, [&](XmlReader& treeRoute, XmlReader& viewRoute) {
        const std::string name = viewRoute.name().c_str();
        const std::unique_ptr<TiXmlElement> tree = treeRoute.elementTree(TiXmlWhiteSpace::Keep);
        std::unique_ptr<TiXmlElement> fallback;
        const XmlElementView view = viewRoute.elementView(name.c_str(), fallback);
        if (!view) {
            ++fallbacks;
            EXPECT_EQ(described(fallback.get()), described(tree.get())) << text;
            return true;
        }
        if (!tree) {
            ADD_FAILURE() << "no tree where a view was given: " << text;
            return true;
        }
        std::string expected, actual;
        describeFields(*tree, expected, 0);
        describeFields(view, *tree, actual, 0);
        EXPECT_EQ(actual, expected) << text;
        ++views;
        return true;
    });
    return views;
}

TEST(XmlElementView, AnswersAsTheElementsTreeOrGivesTheTree) {
    int views = 0;
    int fallbacks = 0;
    for (const std::string& text : treeDocuments())
        views += expectViewsAnswerAsTrees(text, fallbacks);
    EXPECT_GT(views, 40);
    // Processing instructions, entity references and declarations whose
    // values TinyXML decodes go by the tree.
    EXPECT_GT(fallbacks, 3);
}

// A view is given only for the name asked for; any other element comes as
// its tree, from the one expansion.
TEST(XmlElementView, GivesTheTreeOfAnElementOfAnotherName) {
    const std::string text = "<r><a k=\"v\">t<!-- c -->u<b/></a></r>";
    XmlReader reader(text.data(), unsigned(text.size()), "doc.xml");
    while (reader.read() && reader.name() != "a") {
    }
    std::unique_ptr<TiXmlElement> tree;
    EXPECT_FALSE(reader.elementView("b", tree));
    EXPECT_EQ(described(tree.get()), "element a [k=v]\n  text \"t\"\n  comment \" c \"\n  text \"u\"\n  element b\n");
    tree.reset();
    const XmlElementView view = reader.elementView("a", tree);
    ASSERT_TRUE(view);
    EXPECT_FALSE(tree);
    std::string storage;
    EXPECT_EQ(view.text(storage), "tu");
    EXPECT_STREQ(view.attribute("k"), "v");
    EXPECT_EQ(view.attribute("x"), nullptr);
    EXPECT_TRUE(view.firstChild("b"));
    EXPECT_FALSE(view.firstChild("c"));
    EXPECT_FALSE(view.firstChild("b").nextSibling());
}

TEST(XmlElementTree, TreeBelongsToNoDocumentAndOutlivesTheReader) {
    const std::string text = "<r><a k=\"v\">t<b/></a></r>";
    std::unique_ptr<TiXmlElement> element;
    {
        XmlReader reader(text.data(), unsigned(text.size()), "doc.xml");
        while (reader.read() && reader.name() != "a") {
        }
        element = reader.elementTree(TiXmlWhiteSpace::Keep);
        EXPECT_TRUE(reader.next());
        EXPECT_EQ(reader.nodeType(), XmlReader::EndElement);
    }
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetDocument(), nullptr);
    EXPECT_EQ(described(element.get()), "element a [k=v]\n  text \"t\"\n  element b\n");
}

struct RepairCase {
    std::string bytes;
    bool copied;
};

std::vector<RepairCase> repairCases() {
    return {
        {"<r>plain</r>", false},
        {"<r>\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80</r>", false},
        {std::string("<r/>\0\0", 6), false},
        {std::string("<r>\0</r>", 8), false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>", false},
        {"<r>a\r\nb</r>", true},
        {"<r>a\rb</r>", true},
        {"<r>\xC3</r>", true},
        {"<r>\xED\xA0\x80</r>", true},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xFF</r>", true},
        {"", false},
    };
}

TEST(RepairedXmlText, CopiesOnlyWhatNeedsRepair) {
    for (const RepairCase& c : repairCases()) {
        std::string storage;
        const std::string_view repaired = repairedXmlText(c.bytes, storage);
        EXPECT_EQ(std::string(repaired), repairXmlText(c.bytes)) << shownBytes(c.bytes);
        const bool inPlace = repaired.data() == c.bytes.data() || repaired.empty();
        EXPECT_EQ(!inPlace, c.copied) << shownBytes(c.bytes);
    }
}

class XmlFileRepairTest : public xmltest::ScratchFolderTest {};

// A file needs no repair when repairing its bytes changes nothing and they
// hold no NUL, also where a piece of the check ends inside a character.
TEST_F(XmlFileRepairTest, FileNeedsNoRepairExactlyWhenItsBytesStayAsTheyAre) {
    std::vector<RepairCase> cases = repairCases();
    const std::string lead = "<r>" + std::string(64 * 1024 - 4, 'x');
    // The first piece ends after 65,536 bytes: each tail's first character
    // straddles that end.
    const std::string tails[] = {"\xC3\xA9</r>", "\xE6\x9D\xB1</r>", "\xF0\x9F\x98\x80</r>", "\xE6\x9D</r>",
                                 "\xC3</r>", "x\r</r>", std::string("x</r>\0", 6)};
    for (const std::string& tail : tails)
        cases.push_back({lead + tail, true});
    int index = 0;
    for (const RepairCase& c : cases) {
        const std::string path = writeFile("doc" + std::to_string(index++) + ".xml", c.bytes);
        const bool unchanged = repairXmlText(c.bytes) == c.bytes && c.bytes.find('\0') == std::string::npos;
        EXPECT_EQ(xmlFileNeedsNoRepair(String(path)), unchanged) << shownBytes(c.bytes.substr(c.bytes.size() > 40 ? c.bytes.size() - 40 : 0));
    }
    EXPECT_FALSE(xmlFileNeedsNoRepair(String(pathOf("missing.xml"))));
}

} // namespace

