// The document model's result for a table of documents, kept as the parser
// wrote it before its speed work: every node kind, the entity and character
// references, whitespace handling and the malformed inputs it accepts.

#include "toolkit/xml/XmlDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace vantorel::toolkit;

namespace {

std::string keptText(const String& s) { return std::string(s.c_str()); }

// Every node with its kind, name, attributes, value, parent and index.
void dumpKeptNode(const XmlElement* node, const XmlElement* parent, size_t index, std::string& out) {
    // A plain element matches none of the casts below and keeps this mark.
    const char* kind = "El";
    std::string value;
    // ValueNode is the common base of the kinds that hold a text, so one cast fetches the value
    // and the inner casts only choose the mark. A value node that is no content, comment or CDATA
    // counts as unknown markup.
    if (auto* v = dynamic_cast<const XmlDoc::ValueNode*>(node)) {
        value = keptText(v->value());
        kind = dynamic_cast<const XmlDoc::Content*>(node)   ? "Tx"
             : dynamic_cast<const XmlDoc::Comment*>(node) ? "Cm"
             : dynamic_cast<const XmlDoc::Cdata*>(node)   ? "Cd"
                                                          : "Un";
    } else if (dynamic_cast<const XmlDoc::EmptyElement*>(node)) {
        kind = "Em";
    }
    out += kind;
    // The brackets are written even without a name, which is why a text node reads Tx<>.
    out += "<" + keptText(node->name()) + ">";
    for (const auto& attribute : node->attributes())
        out += " " + keptText(attribute.first) + "={" + keptText(attribute.second) + "}";
    // An empty value is left out, so an empty CDATA section is just Cd<>. Values are written raw:
    // a decoded &#10; breaks the dump line in two, as in the "three" and "four" of the second
    // document.
    if (!value.empty())
        out += " {" + value + "}";
    // The caller passes the parent and index it reached the node by, and the node's own links must
    // agree. No expected dump contains this mark, so one wrong link anywhere in a tree fails its
    // document.
    if (node->parent() != parent || node->index() != index)
        out += " !link";
    out += "\n";
    for (size_t i = 0; i < node->childCount(); ++i)
        dumpKeptNode(node->child(i), node, i, out);
    // Closes a child list only where one was opened: <c></c> gives the single line El<c>, while an
    // element with children ends with a slash line. Nesting can thus be read without indentation.
    if (node->childCount())
        out += "/\n";
}

// Builds three sections divided by "--" lines: the error and declaration values with the prolog's
// nodes, then the root's tree, then the document printed again. A change in reading shows in the
// first two, a change in printing alone in the third.
std::string keptDump(const std::string& input) {
    std::unique_ptr<XmlDoc> doc(XmlDoc::parse(input.data(), input.size()));
    const XmlDoc::Prolog& prolog = doc->prolog();
    // A null error is written as a dash, since a string cannot be built from a null pointer.
    std::string out = "error=" + std::string(doc->error() ? doc->error() : "-") + " version=" +
                      keptText(prolog.version) + " encoding=" + keptText(prolog.encoding) +
                      " standalone=" + keptText(prolog.standalone) + "\n";
    // Nodes of the prolog belong to no element, so each must report a null parent and index 0, the
    // second and third as well.
    for (const XmlElement* node : prolog.nodes())
        dumpKeptNode(node, nullptr, 0, out);
    out += "--\n";
    // The root is dumped without a check because failed input has one too, an unknown node without
    // a value that appears as Un<>.
    dumpKeptNode(doc->root(), nullptr, 0, out);
    out += "--\n" + keptText(doc->toString());
    return out;
}

// The dump as a C string literal, to show a difference readably.
std::string keptLiteral(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, pass
    // the test for control characters and print as FFFFFFC3 instead of C3.
    for (unsigned char c : text) {
        if (c == '\n') {
            // Writes the escape, closes the literal and opens a new one on the next line, so the
            // literal breaks where the text does. A text that ends in a line feed therefore closes
            // with an empty literal.
            out += "\\n\"\n\"";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the six characters of one escaped byte, such as \xC3 and two quotes, and
            // the terminator.
            char buffer[8];
            // The two quotes end the literal after each byte. A hex escape takes in every hex
            // digit that follows, so \xA9 directly before a letter b would otherwise be read as
            // one longer number.
            std::snprintf(buffer, sizeof buffer, "\\x%02X\"\"", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// One input and the full dump expected for it, with the sections in the order keptDump writes
// them.
struct KeptDocument {
    // A std::string and not a bare pointer, so that an input can hold a NUL: the one with "one"
    // and "two" is built with its length of 14.
    std::string input;
    // Written in the form keptLiteral prints, so expected and actual text can be compared line by
    // line.
    const char* dump;
};

// Some results are easy to misread. In <a/ > the slash does not touch the '>', so it joins the
// name: an open element called a/ that takes <b/> as its child. An attribute without quotes is
// dropped, as is a bare name, so <c d=1 e> has none, while a repeated name is kept twice. An
// unterminated comment or CDATA section swallows the rest of the input. &#xFFFF; is decoded,
// whereas &#99999999; stays as text and is printed with its '&' escaped.
const KeptDocument kKeptDocuments[] = {
    // Small placemarks as markup files hold them.
    {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<!-- made by hand -->\n"
     "<doc>\n  <pt id=\"p1\" kind='a&amp;b'><name>Caf&#233; &amp; Bar &lt;1&gt;</name>"
     "<desc><![CDATA[<b>bold</b> & more]]></desc><!-- first --><at x=\"8.5\" y=\"47.25\"/></pt>\n"
     "  <pt id=\"p2\"><name>&#x41;&#X42;&quot;&apos;&#65;</name><desc><![CDATA[]]></desc></pt>\n"
     "</doc>\n",

     "error=- version=1.0 encoding=UTF-8 standalone=yes\n"
     "Cm<> { made by hand }\n"
     "--\n"
     "El<doc>\n"
     "El<pt> id={p1} kind={a&b}\n"
     "El<name>\n"
     "Tx<> {Caf\xC3""\xA9"" & Bar <1>}\n"
     "/\n"
     "El<desc>\n"
     "Cd<> {<b>bold</b> & more}\n"
     "/\n"
     "Cm<> { first }\n"
     "Em<at> x={8.5} y={47.25}\n"
     "/\n"
     "El<pt> id={p2}\n"
     "El<name>\n"
     "Tx<> {AB\"'A}\n"
     "/\n"
     "El<desc>\n"
     "Cd<>\n"
     "/\n"
     "/\n"
     "/\n"
     "--\n"
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<!-- made by hand -->\n"
     "<doc>\n"
     "  <pt id=\"p1\" kind=\"a&amp;b\">\n"
     "    <name>Caf\xC3""\xA9"" &amp; Bar &lt;1&gt;</name>\n"
     "    <desc><![CDATA[<b>bold</b> & more]]></desc>\n"
     "    <!-- first -->\n"
     "    <at x=\"8.5\" y=\"47.25\"/>\n"
     "  </pt>\n"
     "  <pt id=\"p2\">\n"
     "    <name>AB&quot;&apos;A</name>\n"
     "    <desc><![CDATA[]]></desc>\n"
     "  </pt>\n"
     "</doc>\n"
     ""},
    // Whitespace, non-ASCII names and texts, mixed content.
    {"<Zürich  a = \"1\"\tb='2' >\n\t  one  \n two\t<b/>  three&#10;four  <ü:x é='ß'>北京 😀</ü:x> </Zürich>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<Z\xC3""\xBC""rich> a={1} b={2}\n"
     "Tx<> {one two}\n"
     "Em<b>\n"
     "Tx<> {three\n"
     "four}\n"
     "El<\xC3""\xBC"":x> \xC3""\xA9""={\xC3""\x9F""}\n"
     "Tx<> {\xE5""\x8C""\x97""\xE4""\xBA""\xAC"" \xF0""\x9F""\x98""\x80""}\n"
     "/\n"
     "/\n"
     "--\n"
     "<Z\xC3""\xBC""rich a=\"1\" b=\"2\">\n"
     "  one two\n"
     "  <b/>\n"
     "  three&#10;four\n"
     "  <\xC3""\xBC"":x \xC3""\xA9""=\"\xC3""\x9F""\">\xE5""\x8C""\x97""\xE4""\xBA""\xAC"" \xF0""\x9F""\x98""\x80""</\xC3""\xBC"":x>\n"
     "</Z\xC3""\xBC""rich>\n"
     ""},
    // References that stay as written.
    {"<a v='&unknown; &#0; &#xD800; &#x110000; &#12345678; &amp &#x;'>&bogus; &#xFFFF; &#99999999; & alone</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a> v={&unknown; &#0; &#xD800; &#x110000; &#12345678; &amp &#x;}\n"
     "Tx<> {&bogus; \xEF""\xBF""\xBF"" &#99999999; & alone}\n"
     "/\n"
     "--\n"
     "<a v=\"&amp;unknown; &amp;#0; &amp;#xD800; &amp;#x110000; &amp;#12345678; &amp;amp &amp;#x;\">&amp;bogus; \xEF""\xBF""\xBF"" &amp;#99999999; &amp; alone</a>\n"
     ""},
    // Malformed input kept as far as it goes.
    {"<a><b></a></b>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "El<b>\n"
     "/\n"
     "--\n"
     "<a>\n"
     "  <b>\n"
     "  </b>\n"
     "</a>\n"
     ""},
    {"<a>text<b>unclosed",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {text}\n"
     "El<b>\n"
     "Tx<> {unclosed}\n"
     "/\n"
     "/\n"
     "--\n"
     "<a>\n"
     "  text\n"
     "  <b>unclosed</b>\n"
     "</a>\n"
     ""},
    {"<a>x > y <c d=1 e>t</c><!DOCTYPE z><?pi data?></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {x > y}\n"
     "El<c>\n"
     "Tx<> {t}\n"
     "/\n"
     "Un<> {<!DOCTYPE z>}\n"
     "Un<> {<?pi data?>}\n"
     "/\n"
     "--\n"
     "<a>\n"
     "  x &gt; y\n"
     "  <c>t</c>\n"
     "  <!DOCTYPE z>\n"
     "  <?pi data?>\n"
     "</a>\n"
     ""},
    {"text before <r>in</r> after",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<r>\n"
     "Tx<> {in}\n"
     "/\n"
     "--\n"
     "<r>in</r>\n"
     ""},
    {"<a><!-- unterminated comment <b/></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "--\n"
     "<a>\n"
     "</a>\n"
     ""},
    {"<a><![CDATA[ unterminated ]] > <b/></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "--\n"
     "<a>\n"
     "</a>\n"
     ""},
    {"<a><![CDAT[x]]></a><b/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Un<> {<![CDAT[x]]>}\n"
     "/\n"
     "--\n"
     "<a><![CDAT[x]]></a>\n"
     ""},
    {"<a></a  ><b/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "--\n"
     "<a>\n"
     "</a>\n"
     ""},
    {"< a><1b/><a>ok</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {ok}\n"
     "/\n"
     "--\n"
     "<a>ok</a>\n"
     ""},
    {"<a b='x>y' c=\"q/r\" d/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a> b={x}\n"
     "Tx<> {y' c=\"q/r\" d/>}\n"
     "/\n"
     "--\n"
     "<a b=\"x\">y&apos; c=&quot;q/r&quot; d/&gt;</a>\n"
     ""},
    {"<a attr='unterminated><b/></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a> attr={unterminated}\n"
     "Em<b>\n"
     "/\n"
     "--\n"
     "<a attr=\"unterminated\">\n"
     "  <b/>\n"
     "</a>\n"
     ""},
    {std::string("<a>one\0two</a>", 14),
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {one}\n"
     "/\n"
     "--\n"
     "<a>one</a>\n"
     ""},
    {"<a>one\xFFtwo</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {one}\n"
     "/\n"
     "--\n"
     "<a>one</a>\n"
     ""},
    {"<a>one\xE2\x82two</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {one}\n"
     "/\n"
     "--\n"
     "<a>one</a>\n"
     ""},
    {"<?xml version='1.1'?><!-- c --><?other x?><!DOCTYPE d><r/>",
     "error=- version=1.1 encoding= standalone=\n"
     "Cm<> { c }\n"
     "Un<> {<?other x?>}\n"
     "Un<> {<!DOCTYPE d>}\n"
     "--\n"
     "Em<r>\n"
     "--\n"
     "<?xml version=\"1.1\"?>\n"
     "<!-- c -->\n"
     "<?other x?>\n"
     "<!DOCTYPE d>\n"
     "<r/>\n"
     ""},
    {"<?xml encoding='UTF-8'?><r/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "Em<r>\n"
     "--\n"
     "<r/>\n"
     ""},
    {"<?xml version=\"1.0\"?>",
     "error=- version=1.0 encoding= standalone=\n"
     "--\n"
     "Un<>\n"
     "--\n"
     "<?xml version=\"1.0\"?>\n"
     ""},
    {"",
     "error=no prolog nor root element found version= encoding= standalone=\n"
     "--\n"
     "Un<>\n"
     "--\n"
     ""},
    {"no markup at all",
     "error=no prolog nor root element found version= encoding= standalone=\n"
     "--\n"
     "Un<>\n"
     "--\n"
     ""},
    {"<a",
     "error=no prolog nor root element found version= encoding= standalone=\n"
     "--\n"
     "Un<>\n"
     "--\n"
     ""},
    {"<a x='1'/><b/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "Em<a> x={1}\n"
     "--\n"
     "<a x=\"1\"/>\n"
     ""},
    {"<a>&lt;&lt;&amp;&amp;</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {<<&&}\n"
     "/\n"
     "--\n"
     "<a>&lt;&lt;&amp;&amp;</a>\n"
     ""},
    {"<a><b>1</b><b>2</b><b>3</b><c></c><c/></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "El<b>\n"
     "Tx<> {1}\n"
     "/\n"
     "El<b>\n"
     "Tx<> {2}\n"
     "/\n"
     "El<b>\n"
     "Tx<> {3}\n"
     "/\n"
     "El<c>\n"
     "Em<c>\n"
     "/\n"
     "--\n"
     "<a>\n"
     "  <b>1</b>\n"
     "  <b>2</b>\n"
     "  <b>3</b>\n"
     "  <c>\n"
     "  </c>\n"
     "  <c/>\n"
     "</a>\n"
     ""},
    {"<a>]]>--></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Tx<> {]]>-->}\n"
     "/\n"
     "--\n"
     "<a>]]&gt;--&gt;</a>\n"
     ""},
    {"<a><!----><!---x--><![CDATA[]]]]></a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a>\n"
     "Cm<>\n"
     "Cm<> {-x}\n"
     "Cd<> {]]}\n"
     "/\n"
     "--\n"
     "<a>\n"
     "  <!---->\n"
     "  <!---x-->\n"
     "  <![CDATA[]]]]>\n"
     "</a>\n"
     ""},
    {"<a/ ><b/>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a/>\n"
     "Em<b>\n"
     "/\n"
     "--\n"
     "<a/>\n"
     "  <b/>\n"
     "</a/>\n"
     ""},
    {"<a b='1' b='2' &c='3'>x</a>",
     "error=- version= encoding= standalone=\n"
     "--\n"
     "El<a> b={1} b={2} &c={3}\n"
     "Tx<> {x}\n"
     "/\n"
     "--\n"
     "<a b=\"1\" b=\"2\" &c=\"3\">x</a>\n"
     ""},
};

TEST(XmlParseKept, DocumentsReadAsBefore) {
    // A mismatch does not stop the loop, so one run reports every document whose dump differs.
    for (const KeptDocument& document : kKeptDocuments) {
        const std::string dump = keptDump(document.input);
        // Input and actual dump are shown as literals because raw control bytes or broken UTF-8
        // would be unreadable in the test log.
        EXPECT_EQ(dump, document.dump) << "input " << keptLiteral(document.input) << "\nactual:\n"
                                       << keptLiteral(dump);
    }
}

} // namespace
