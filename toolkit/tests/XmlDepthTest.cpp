// Documents nested deeper than the bound are refused by every XML reader
// before anything recurses over them; nesting that only looks like markup
// (comments, CDATA sections, attribute values) counts no level.

#include "testsupport/NestedXml.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlNesting.h"
#include "toolkit/xml/XmlDepth.h"
#include "toolkit/xml/XmlDoc.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::testing::nestedElements;
using namespace vantorel::toolkit;

// Runs the same kind of nested texts through the TinyXML loads, the lenient reader and the pull
// reader, and checks both sides of one shared bound: exactly that many levels must pass, one more
// must be refused. The readers differ in what a refusal leaves behind, so each has its own test:
// an empty document, a tree cut at the bound, or an exception. A further test compares the scan
// that counts levels ahead of a parse with the tree TinyXML really builds.
constexpr size_t kBound = kMaxXmlDepth;

// `count` copies of text.
std::string repeated(const std::string& text, size_t count) {
    // Joins the copies without closing anything, so it can build start tags that stay open, or
    // start tags with attributes whose end tags are added by a second call. A count of 0 gives an
    // empty string.
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// One text with its expected outcome; refused means refused for its depth, not for some other
// error.
struct DepthCase {
    const char* name;
    std::string text;
    bool refused;
};

// What TinyXML reads as elements, nested to the bound and beyond; and deep
// markup where TinyXML reads none.
std::vector<DepthCase> tinyXmlDepthCases() {
    // Far beyond the bound, so code that recursed once per level would be put under real strain.
    // The same string serves on both sides: as markup it must be refused, while inside a comment,
    // a CDATA section or an attribute value it must pass. After `<r><!x [ >` it counts as markup,
    // because the unknown node has already ended at that `>`.
    const std::string deep = nestedElements("a", 100000);
    return {
        {"the bound", nestedElements("a", kBound), false},
        {"the bound, innermost empty", nestedElements("a", kBound - 1, "<a/>"), false},
        {"one level more", nestedElements("a", kBound + 1), true},
        {"one level more, innermost empty", nestedElements("a", kBound, "<a/>"), true},
        {"100 000 levels", deep, true},
        {"100 000 levels never closed", repeated("<a>", 100000), true},
        {"deep after a first root", "<r/>" + nestedElements("a", kBound + 1), true},
        {"deep after a byte-order mark and a declaration",
         "\xEF\xBB\xBF<?xml version='1.0'?>\n" + nestedElements("a", kBound + 1), true},
        {"deep in a Latin-1 document",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + nestedElements("a", kBound + 1), true},
        {"attributes holding tag ends, the bound", repeated("<a x=\"/>\" y='>'>", kBound) + repeated("</a>", kBound),
         false},
        {"attributes holding tag ends, one level more",
         repeated("<a x=\"/>\" y='>'>", kBound + 1) + repeated("</a>", kBound + 1), true},
        // TinyXML ends these at their first '>', whatever brackets or
        // question marks they hold, and reads the elements after it.
        {"deep after a document type cut at its first '>'", "<r><!x [ >" + deep + "]></r>", true},
        {"deep after a processing instruction cut at its first '>'", "<r><?pi >" + deep + "?></r>", true},
        {"deep inside a comment", "<r><!--" + deep + "--></r>", false},
        {"deep inside a CDATA section", "<r><![CDATA[" + deep + "]]></r>", false},
        {"deep inside attribute values", "<r a=\"" + deep + "\" b='" + deep + "'/>", false},
    };
}

// Loads each text from bytes and from a file and expects the same verdict from both, then checks
// that other errors are not reported as a depth refusal.
TEST(XmlDepth, TinyXmlLoadsRefuseElementsNestedBeyondTheBound) {
    const vantorel::testing::TempFolder folder("xmldepth");
    for (const DepthCase& c : tinyXmlDepthCases()) {
        SCOPED_TRACE(c.name);
        const String path(folder.write("deep.xml", c.text).c_str());
        TiXmlDocument fromBytes;
        TiXmlDocument fromFile;
        const bool bytesRead = TiXmlLoad::fromBytes(fromBytes, c.text);
        const bool fileRead = TiXmlLoad::fromFile(fromFile, path, TIXML_DEFAULT_ENCODING, TiXmlWhiteSpace::Keep);
        for (TiXmlDocument* document : {&fromBytes, &fromFile}) {
            // TIXML_ERROR is TinyXML's general error code, so the message is what identifies a
            // depth refusal. The document must also be empty, with no part of the deep tree left
            // in it.
            if (c.refused) {
                EXPECT_EQ(document->ErrorId(), TiXmlBase::TIXML_ERROR);
                EXPECT_EQ(TiXmlLoad::errorText(*document), xmlTooDeepMessage());
                EXPECT_EQ(document->FirstChild(), nullptr);
            } else {
                EXPECT_FALSE(document->Error()) << document->ErrorDesc();
                // Several accepted texts are shallow, such as a root holding one long comment, so
                // this is an upper limit; the exact depth at the bound is checked after the loop.
                EXPECT_LE(tinyXmlTreeDepth(*document), kBound);
            }
        }
        EXPECT_EQ(bytesRead, !c.refused);
        EXPECT_EQ(fileRead, !c.refused);
        // Told without a parse, as the byte load tells it.
        EXPECT_EQ(TiXmlLoad::refusesForDepth(c.text), c.refused);
        // A refusal leaves nothing behind for the next load.
        ASSERT_TRUE(TiXmlLoad::fromBytes(fromBytes, "<ok/>"));
        EXPECT_EQ(TiXmlLoad::errorText(fromBytes), "");
    }
    TiXmlDocument document;
    ASSERT_TRUE(TiXmlLoad::fromBytes(document, nestedElements("a", kBound)));
    EXPECT_EQ(tinyXmlTreeDepth(document), kBound);
    // An unclosed element is an ordinary parse error, and the error text is then TinyXML's own
    // description instead of the depth message.
    EXPECT_FALSE(TiXmlLoad::fromBytes(document, "<a>"));
    EXPECT_STREQ(TiXmlLoad::errorText(document).c_str(), document.ErrorDesc());
    // A NUL inside the text is refused for the NUL, before any depth.
    const std::string nulThenDeep = std::string("<r>\0", 4) + nestedElements("a", kBound + 1) + "</r>";
    // The length of 4 given to the string constructor keeps the NUL; without it the literal would
    // end at `<r>`. The elements after it exceed the bound, so both depth checks below would
    // answer true if the depth were judged first.
    EXPECT_FALSE(TiXmlLoad::fromBytes(document, nulThenDeep));
    EXPECT_FALSE(TiXmlLoad::tooDeep(document));
    EXPECT_FALSE(TiXmlLoad::refusesForDepth(nulThenDeep));
}

// The scan that guards TiXmlLoad counts exactly the levels TinyXML builds,
// also where TinyXML reads markup its own way: unknown nodes cut at their
// first '>', declarations with quoted '>', byte-order marks inside tags,
// unquoted attribute values, entities, legacy encodings.
TEST(XmlDepth, NestingScanCountsTheLevelsTinyXmlBuilds) {
    // In the `<?pi <a><b>?></b></r>` text the unknown node ends at the `>` of `<a>`, so b is an
    // element directly under r and the depth is 2, not 3. In the last text the first root is
    // childless and the depth of 2 comes from the second root, so a count that stopped after one
    // root would fall short.
    const std::string texts[] = {
        "<a><b><c/></b></a>",
        "<r><!DOCTYPE x [ <!ELEMENT a ANY> ]><a><b/></a></r>",
        "<r><?pi <a><b>?></b></r>",
        "<?xml version='>' encoding='UTF-8'?><a><b/></a>",
        "\xEF\xBB\xBF<a \xEF\xBB\xBF><b/></a>",
        "<a x=1><b y=2/></a>",
        "<a>&#x3c;<b>&lt; x</b>&#60;</a>",
        "<a> <!-- <b> -- <c> --> <d/></a>",
        "<a><![CDATA[<b>]]><c/></a>",
        "<x:a><_b.c><d-e/></_b.c></x:a>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a\xE9><b/></a\xE9>",
        "<!--c--><a/><b><c/></b>",
    };
    // NUL bytes appended to the copy, so that the bytes just past the text are zeros within the
    // string's own storage.
    const size_t padding = 8;
    for (const std::string& text : texts) {
        // Both white space modes are tried, and the scan is told the same mode as the load.
        for (const TiXmlWhiteSpace whiteSpace : {TiXmlWhiteSpace::Condense, TiXmlWhiteSpace::Keep}) {
            SCOPED_TRACE(text);
            TiXmlDocument document;
            ASSERT_TRUE(TiXmlLoad::fromBytes(document, text, TIXML_DEFAULT_ENCODING, whiteSpace))
                << document.ErrorDesc();
            const unsigned depth = tinyXmlTreeDepth(document);
            const std::string copy = repairXmlText(text) + std::string(padding, '\0');
            const bool condense = whiteSpace == TiXmlWhiteSpace::Condense;
            // The two calls together pin the scan's count to one value: for a, b and c nested in
            // the first text, a limit of 3 must pass and a limit of 2 must fail. Every text holds
            // at least one element, so the unsigned `depth - 1` cannot wrap around.
            EXPECT_TRUE(tinyXmlNestsWithin(copy.c_str(), TIXML_DEFAULT_ENCODING, condense, depth));
            EXPECT_FALSE(tinyXmlNestsWithin(copy.c_str(), TIXML_DEFAULT_ENCODING, condense, depth - 1));
        }
    }
}

// The lenient reader keeps what lies within the bound and reports the
// document refused.
TEST(XmlDepth, LenientReaderCutsAndRefusesElementsNestedBeyondTheBound) {
    // Unlike a refused TinyXML load, a refused document here still has a root, and the tree below
    // it can be walked.
    const std::string deep = nestedElements("a", 100000);
    const DepthCase cases[] = {
        {"the bound", nestedElements("a", kBound), false},
        {"the bound, innermost empty", nestedElements("a", kBound - 1, "<a/>"), false},
        {"one level more", nestedElements("a", kBound + 1), true},
        {"one level more, innermost empty", nestedElements("a", kBound, "<a/>"), true},
        {"100 000 levels", deep, true},
        {"deep inside a comment", "<r><!--" + deep + "--></r>", false},
        {"deep inside a CDATA section", "<r><![CDATA[" + deep + "]]></r>", false},
        {"attributes holding tag ends, the bound", repeated("<a x='/>'>", kBound) + repeated("</a>", kBound), false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XmlDoc> document(XmlDoc::parse(c.text.data(), c.text.size()));
        // No error is reported as a null pointer, which is turned into an empty string because a
        // std::string must not be built from null.
        EXPECT_EQ(document->error() ? std::string(document->error()) : std::string(),
                  c.refused ? xmlTooDeepMessage() : std::string());
        unsigned depth = 0;
        // Following first children is enough to measure the depth, since no element in these cases
        // has a sibling.
        for (const XmlElement* element = document->root(); element; element = element->child(0))
            ++depth;
        if (c.refused)
            EXPECT_EQ(depth, kBound);
        else
            EXPECT_LE(depth, kBound);
    }
}

// Everything the pull reader offers over a deep document, from memory and
// from a file: reading through, skipping subtrees, and the element as a
// tree, which libxml2 expands ahead of the reader.
TEST(XmlDepth, PullReaderRefusesElementsNestedBeyondTheBound) {
    const vantorel::testing::TempFolder folder("xmldepth");
    // ReadAll visits node after node, SkipRoot reads the root and then steps over its whole
    // subtree, and RootTree reads the root and asks for it as a tree. The last two reach the deep
    // levels inside a single call, where the loop in the test sees none of them.
    enum class Walk { ReadAll, SkipRoot, RootTree };
    struct ReaderCase {
        const char* name;
        std::string text;
        Walk walk;
        bool refused;
    };
    const std::string deep = nestedElements("a", 100000);
    // The skipped case wraps the deep text in r, so the first read lands on a harmless root and
    // the refusal has to come while its subtree is passed over. In the last case the attribute
    // value uses `&lt;`, because a raw `<` there is not well-formed XML and libxml2 would reject
    // it for that reason.
    const ReaderCase cases[] = {
        {"the bound, read through", nestedElements("a", kBound), Walk::ReadAll, false},
        {"the bound, as a tree", nestedElements("a", kBound), Walk::RootTree, false},
        {"one level more, read through", nestedElements("a", kBound + 1), Walk::ReadAll, true},
        {"one level more, as a tree", nestedElements("a", kBound + 1), Walk::RootTree, true},
        {"one level more, innermost empty", nestedElements("a", kBound, "<a/>"), Walk::ReadAll, true},
        {"100 000 levels, read through", deep, Walk::ReadAll, true},
        {"100 000 levels, skipped", "<r>" + deep + "</r>", Walk::SkipRoot, true},
        {"100 000 levels, as a tree", deep, Walk::RootTree, true},
        {"deep inside a comment, a CDATA section and an attribute value",
         "<r a='" + repeated("&lt;a&gt;", 100000) + "'><!--" + deep + "--><![CDATA[" + deep + "]]></r>", Walk::RootTree,
         false},
    };
    for (const ReaderCase& c : cases) {
        // The file is written once per case, and the file reader and the memory reader get the
        // same bytes.
        const std::string path = folder.write("deep.xml", c.text);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from a file" : ", from memory"));
            std::unique_ptr<XmlReader> reader =
                fromFile ? std::make_unique<XmlReader>(String(path.c_str()))
                         : std::make_unique<XmlReader>(c.text.data(), unsigned(c.text.size()), String("deep.xml"));
            std::string refusal;
            try {
                if (c.walk == Walk::ReadAll) {
                    // The loop body is empty because the check lies in the reading itself: a
                    // document nested too deeply makes one of these calls throw.
                    while (reader->read()) {
                    }
                } else if (reader->read()) {
                    if (c.walk == Walk::SkipRoot)
                        reader->next();
                    else
                        reader->elementTree(TiXmlWhiteSpace::Keep);
                }
            } catch (const XmlParseError& e) {
                // Stays empty unless a parse error is thrown, so an accepted case fails on any
                // parse error, not just on one about depth.
                refusal = e.message();
            }
            // The depth message is searched for within the exception's text, which may hold more
            // than that message.
            if (c.refused)
                EXPECT_NE(refusal.find(xmlTooDeepMessage()), std::string::npos) << refusal;
            else
                EXPECT_EQ(refusal, "");
        }
    }
}

} // namespace
