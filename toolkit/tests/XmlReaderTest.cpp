/*
 * Checks how XmlReader walks, reports and refuses documents, with xmllint's streaming mode as the
 * oracle for error messages. A text normally goes through forBothReaders, which reads it once from
 * a file and once from memory, so both sources must behave alike. For broken input, xmllint reads
 * the same text first and its first error becomes the expected message. readAll serves tests that
 * care about the outcome alone, while everythingRead gathers nodes and error into one string for
 * tests on what content comes out. Helper files in the scratch folder need names other than
 * doc.xml, which forBothReaders overwrites.
 */
#include "XmlTestSupport.h"

#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

namespace {

class XmlReaderTest : public xmltest::ScratchFolderTest {
protected:
    // Both kinds of reader over the same text: one over a file, one over
    // memory.
    void forBothReaders(const std::string& text, const std::function<void(XmlReader&)>& use) {
        std::string path = writeFile("doc.xml", text);
        {
            SCOPED_TRACE("file reader");
            // The braces matter: with parentheses, XmlReader reader(String(path)) would declare a
            // function instead of a reader.
            XmlReader reader{String(path)};
            use(reader);
        }
        {
            SCOPED_TRACE("memory reader");
            // The length is passed explicitly, so text holding zero bytes, such as UTF-16, reaches
            // the reader whole.
            XmlReader reader(text.data(), unsigned(text.size()), "doc.xml");
            use(reader);
        }
    }
    // Reads the text to its end with both readers: each must throw
    // XmlParseError whose first line is xmllint's first error; with
    // endsAfterError, a further read must then give false.
    void expectXmllintsError(const std::string& text, bool endsAfterError = false);
};

// Without a line break, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The message of the first error xmllint's streaming reader reports.
std::string xmllintStreamError(const std::string& path) {
    // xmllint writes its diagnostics to standard error, hence the redirect into the captured
    // output.
    auto lint = runCommand("xmllint --stream --noout " + shellQuoted(path) + " 2>&1");
    std::string line = firstLine(lint.output);
    size_t at = line.find("error : ");
    // Skips the 8 characters of "error : ", so "x.xml:1: parser error : Foo" gives "Foo"; file
    // name, line and error domain do not take part in the comparison. When the first line holds no
    // error, the full output is returned instead, so that the comparison that follows fails and
    // shows it.
    return at == std::string::npos ? "(xmllint reported no error: " + lint.output + ")" : line.substr(at + 8);
}

// Reads to the end, touching every node the way the converters do.
void readAll(XmlReader& reader) {
    // The results are dropped on purpose: what counts is whether reading, mixed with these calls,
    // ends normally or throws.
    while (reader.read()) {
        if (reader.nodeType() == XmlReader::Element) {
            reader.name();
            reader.getAttribute("id");
        }
    }
}

void XmlReaderTest::expectXmllintsError(const std::string& text, bool endsAfterError) {
    // xmllint gets its own copy, lint.xml, and runs once; both readers are then held to the same
    // expected text.
    const std::string expected = xmllintStreamError(writeFile("lint.xml", text));
    forBothReaders(text, [&](XmlReader& reader) {
        try {
            readAll(reader);
            ADD_FAILURE() << "no exception";
        } catch (const XmlParseError& e) {
            // A message may end in a line break or run over several lines, so just its first line
            // is compared.
            EXPECT_EQ(firstLine(e.message()), expected);
        }
        if (endsAfterError) {
            // Stands outside the try block, so a second throw here would escape and fail the test:
            // the error must be reported once, then reading is over.
            EXPECT_FALSE(reader.read());
        }
    });
}

// Everything the reader hands out for a document, joined, ending with the
// error that stopped it, if any.
std::string everythingRead(XmlReader& reader) {
    std::string all;
    try {
        while (reader.read()) {
            all += std::to_string(reader.nodeType()) + ":" + reader.name().c_str() + " ";
            // outerXml covers the whole subtree, so nested content shows up again for each
            // enclosing element; a search in the result finds text wherever it surfaced.
            all += reader.outerXml().c_str();
            all += reader.getAttribute("a").c_str();
            all += "\n";
        }
    } catch (const XmlParseError& e) {
        // The message is added as it comes, without a line break of its own, and after the nodes
        // that were read before the error.
        all += std::string("error: ") + e.message();
    }
    return all;
}

TEST_F(XmlReaderTest, walksNodesAndSkipsSubtrees) {
    const std::string doc = "<?xml version=\"1.0\"?>\n<!--lead--><root a=\"1\" b=\"two\"><skip><deep><deeper/></deep>"
                            "</skip><keep x=\"y\">text<![CDATA[c<d]]></keep><empty/></root>";
    forBothReaders(doc, [](XmlReader& reader) {
        std::vector<std::string> seen;
        // The loop advances at its end, because the step depends on the node just seen: next()
        // after skip, read() otherwise.
        bool more = reader.read();
        while (more) {
            std::string name = reader.name().c_str();
            int type = reader.nodeType();
            seen.push_back(std::to_string(type) + " " + name);
            if (type == XmlReader::Element && name == "root") {
                EXPECT_EQ(reader.getAttribute("b"), "two");
                EXPECT_EQ(reader.getAttribute("missing"), "");
            }
            if (type == XmlReader::Element && name == "keep") {
                // Taking the outer XML must not move the reader: the text, CDATA and end nodes of
                // keep still have to turn up in the list below.
                EXPECT_EQ(reader.outerXml(), "<keep x=\"y\">text<![CDATA[c<d]]></keep>");
                EXPECT_FALSE(reader.isEmptyElement());
            }
            if (type == XmlReader::Element && name == "deeper") {
                ADD_FAILURE() << "next() did not skip the subtree";
            }
            if (type == XmlReader::Element && name == "empty") {
                EXPECT_TRUE(reader.isEmptyElement());
            }
            more = name == "skip" ? reader.next() : reader.read();
        }
        // The numbers are node types: 8 comment, 1 element, 3 text, 4 CDATA, 15 end of element.
        // The XML declaration gives no node. There is no "15 skip", since next() passes the end
        // tag along with the subtree, and no "15 empty", since an empty element has no end node.
        EXPECT_EQ(seen, (std::vector<std::string>{"8 #comment", "1 root", "1 skip", "1 keep", "3 #text",
                                                  "4 #cdata-section", "15 keep", "1 empty", "15 root"}));
        EXPECT_FALSE(reader.read());
    });
}

// Each element's line is where its start tag ends; past line 65535 it may
// be one later, never earlier or further.
TEST_F(XmlReaderTest, elementsTellTheirLine) {
    std::string text = "<r>\n<p n=\"2\"/>\n<q>\n<p\n n=\"5\">t</p></q>\n";
    for (int i = 0; i < 70000; ++i)
        text += "<x/>\n";
    text += "<p n=\"70006\"/>\n</r>\n";
    forBothReaders(text, [](XmlReader& reader) {
        std::vector<int> expected;
        std::vector<int> lines;
        while (reader.read()) {
            // The node type check also drops the end tag of the second p, which has the same name
            // but no start line to compare.
            if (reader.nodeType() != XmlReader::Element || reader.name() != "p")
                continue;
            expected.push_back(std::stoi(reader.getAttribute("n").c_str()));
            lines.push_back(reader.lineNumber());
        }
        // Must stop here on a wrong count, as the lines below index three entries.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], expected[0]);
        EXPECT_EQ(lines[1], expected[1]);
        // libxml2 keeps a node's line in 16 bits, so this one cannot come straight from the node;
        // 70006 and 70007 are both accepted.
        EXPECT_GE(lines[2], expected[2]);
        EXPECT_LE(lines[2], expected[2] + 1);
    });
}

TEST_F(XmlReaderTest, malformedInputThrowsXmllintsMessage) {
    const char* const cases[] = {
        "<a><b></a>",                        // tag mismatch
        "<a><b>",                            // unclosed elements
        "<a x=1/>",                          // unquoted attribute
        "<a>&foo;</a>",                      // undeclared entity
        "<a/><b/>",                          // two roots
        "",                                  // nothing at all
        "<a>\xFF</a>",                       // not UTF-8
        "<p:a><b xmlns=\"rel\"/></p:a>",     // namespace error, then a warning
        "<a b=\"1\" b=\"2\"/>",              // repeated attribute
    };
    // These are C strings, which end at the first zero byte; a case with such bytes needs a
    // std::string with a length, as in the encoding test. What a further read gives after the
    // error is left open here.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        expectXmllintsError(text);
    }
}

TEST_F(XmlReaderTest, nodesBeforeAnUnclosedElementAreReadFirst) {
    std::string doc = "<root>";
    // About 7 kB of complete elements come before the one left open, so the reader has nodes to
    // hand out before it meets the end of the input.
    for (int i = 0; i < 300; ++i)
        doc += "<item n=\"" + std::to_string(i) + "\">text</item>";
    doc += "<open>";
    std::string expected = xmllintStreamError(writeFile("unclosed.xml", doc));
    forBothReaders(doc, [&](XmlReader& reader) {
        int items = 0;
        try {
            while (reader.read())
                items += reader.name() == "item" ? 1 : 0;
            ADD_FAILURE() << "no exception";
        } catch (const XmlParseError& e) {
            EXPECT_EQ(firstLine(e.message()), expected);
        }
        // Start and end tags both count, as both carry the name, so the figure can reach 600. How
        // many nodes arrive before the error depends on how far the parser has read ahead, so just
        // their presence is required.
        EXPECT_GT(items, 0);
    });
}

TEST_F(XmlReaderTest, errorPendingAtTheEndIsNotReportedAsSuccess) {
    // The namespace error arrives with the only element; the next read is
    // the end of the document.
    forBothReaders("<p:a/>", [](XmlReader& reader) {
        // The element itself is still handed out; the error recorded with it waits for the next
        // call.
        EXPECT_TRUE(reader.read());
        EXPECT_THROW(reader.read(), XmlParseError);
        // Once thrown, the error is used up and the reader reports the plain end.
        EXPECT_FALSE(reader.read());
    });
}

// libxml2 reports bytes that the declared or marked encoding cannot convert
// to no reader's handler; the read fails and the document must not read as
// complete.
TEST_F(XmlReaderTest, encodingErrorThrowsXmllintsMessage) {
    // The UTF-16 text contains zero bytes, so its length is given: 2 for the byte order mark, 8
    // for "<d>a", 4 for two high surrogates without a low one, 8 for "</d>", 22 in all. In the
    // second text ESC $ B switches to a two-byte character set, in which FF FF is no character.
    const std::string texts[] = {
        std::string("\xFF\xFE<\0d\0>\0a\0\xD8\xD8\xD8\xD8<\0/\0d\0>\0", 22),  // UTF-16LE, lone surrogates
        "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><d>ok\x1B$B\xFF\xFF</d>",
        // A warning (relative namespace) pending before the failed read.
        "<?xml version=\"1.0\" encoding=\"UTF-7\"?><d xmlns=\"rel\">12\x86>\n</d>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // With true, the read after the exception must give false, so a caller that reads on meets
        // the end and not another error or node.
        expectXmllintsError(text, true);
    }
}

TEST_F(XmlReaderTest, warningsAloneDoNotStopReading) {
    const char* const texts[] = {
        "<?xml version=\"1.1\"?>\n<a><b/></a>",
        "<a xmlns=\"relative\"><b/></a>",
        "<!DOCTYPE a [<!ATTLIST a x CDATA #IMPLIED><!ATTLIST a x ID #IMPLIED>]>\n<a/>", // validity warning
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto lint = runCommand("xmllint --stream --noout " + shellQuoted(writeFile("warn.xml", text)) + " 2>&1");
        // Makes sure that xmllint does warn about this text; otherwise the check below would pass
        // without having tested a warning.
        ASSERT_NE(lint.output.find("warning"), std::string::npos) << lint.output;
        forBothReaders(text, [](XmlReader& reader) { EXPECT_NO_THROW(readAll(reader)); });
    }
}

// Some validity errors come from the document type's own declarations,
// even though nothing is validated.
TEST_F(XmlReaderTest, validityErrorThrowsXmllintsMessage) {
    // The first text declares the element a twice, the second gives one element two ID attributes.
    // The document body is well-formed in both, so the error can come from the declarations alone.
    for (const char* text : {"<!DOCTYPE a [<!ELEMENT a EMPTY><!ELEMENT a EMPTY>]>\n<a/>",
                             "<!DOCTYPE a [<!ATTLIST a x ID #IMPLIED y ID #IMPLIED>]>\n<a/>"}) {
        SCOPED_TRACE(text);
        auto lint = runCommand("xmllint --stream --noout " + shellQuoted(writeFile("invalid.xml", text)) + " 2>&1");
        // Confirms the kind of error first, because xmllintStreamError cuts the word "validity"
        // away and would accept a parser error as well.
        ASSERT_NE(lint.output.find("validity error : "), std::string::npos) << lint.output;
        std::string expected = xmllintStreamError(pathOf("invalid.xml"));
        forBothReaders(text, [&](XmlReader& reader) {
            try {
                readAll(reader);
                ADD_FAILURE() << "no exception";
            } catch (const XmlValiditiyError& e) {
                EXPECT_EQ(firstLine(e.message()), expected);
            }
        });
    }
}

TEST_F(XmlReaderTest, pathThatCannotBeOpenedThrowsInternalError) {
    // A missing file and a folder fail for different reasons, yet must give the same exception
    // from the constructor, before any read.
    for (const std::string& path : {pathOf("absent.xml"), folder_.string()}) {
        SCOPED_TRACE(path);
        try {
            XmlReader reader{String(path)};
            ADD_FAILURE() << "no exception";
        } catch (const XmlInternalError& e) {
            EXPECT_STREQ(e.message(), "Cannot instantiate underlying libxml2 structure");
        }
    }
    // Passes if the thrown type derives from the common Exception, so callers that catch just the
    // base see this failure too.
    EXPECT_THROW(XmlReader{String(pathOf("absent.xml"))}, vantorel::common::Exception);
}

// Builds a document type in which each entity refers ten times to the one below. lol0 has 3
// characters, lol1 30, and lol9 3 times 10 to the 9th, about 3 GB from under a kilobyte of input.
// The body supplies the root element and decides whether the expansion happens in text or in an
// attribute.
std::string billionLaughs(const std::string& body) {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        doc += " <!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&lol" + std::to_string(level - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n" + body;
}

TEST_F(XmlReaderTest, entityExpansionBombIsRefused) {
    // Expanded, either document would be gigabytes of "lol".
    for (const char* body : {"<lolz><x>&lol9;</x></lolz>", "<lolz a=\"&lol9;\"/>"}) {
        SCOPED_TRACE(body);
        std::string doc = billionLaughs(body);
        std::string expected = xmllintStreamError(writeFile("lol.xml", doc));
        forBothReaders(doc, [&](XmlReader& reader) {
            std::string all = everythingRead(reader);
            // Bounds what reached the caller, error message included: the refusal has to come
            // before expanded text is handed out.
            EXPECT_LT(all.size(), 1000u);
            // The message ends in a line break and must be the last thing in the result. If no
            // error was recorded, find gives npos and substr throws, which also fails the test.
            EXPECT_EQ(all.substr(all.find("error: ")), "error: " + expected + "\n");
            // Pins the reason as well, so that an unrelated error on which both sides agree does
            // not pass.
            EXPECT_EQ(expected, "Detected an entity reference loop");
        });
    }
}

TEST_F(XmlReaderTest, externalEntitiesAndDtdsAreNeverLoaded) {
    // Lies in the same folder as doc.xml, so the relative system identifier would resolve for the
    // file reader if it loaded external subsets.
    writeFile("secret.dtd", "<!ENTITY x \"SECRET-FROM-DTD\">");
    const std::string passwdEntity =
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<r a=\"q\"><s>&x;</s></r>";
    const std::string externalSubset = "<!DOCTYPE r SYSTEM \"secret.dtd\">\n<r a=\"q\"><s>&x;</s></r>";
    // The search for "root:" below means something only if the file is readable and contains that
    // text.
    ASSERT_NE(vantorel::testing::readFile("/etc/passwd").find("root:"), std::string::npos);

    struct Case {
        std::string doc;
        const char* evidence; // shows the entity stayed unresolved
    } cases[] = {
        {passwdEntity, "<s>&x;</s>"},              // kept as a reference
        {externalSubset, "Entity 'x' not defined"}, // the DTD was never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        forBothReaders(c.doc, [&](XmlReader& reader) {
            std::string all = everythingRead(reader);
            EXPECT_EQ(all.find("root:"), std::string::npos) << all;
            EXPECT_EQ(all.find("SECRET"), std::string::npos) << all;
            // Absence alone would also hold if reading had stopped early; the evidence shows that
            // the reader got as far as the reference to x.
            EXPECT_NE(all.find(c.evidence), std::string::npos) << all;
        });
    }
}

} // namespace
