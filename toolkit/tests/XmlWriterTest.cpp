/*
 * Checks the documents that XmlWriter produces for its three targets: a file, memory and a sink.
 * The same sample is written to two targets and compared byte for byte, and xmllint and XmlReader
 * judge whether the result is well-formed and keeps its content. Errors are checked through
 * messageOf, which turns an XmlWriterError into its text. Output is buffered, so the samples end
 * with flush before their bytes are compared, and a failing target may show up later than the call
 * that wrote the data.
 */
#include "XmlTestSupport.h"

#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "toolkit/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

namespace {

class XmlWriterTest : public xmltest::ScratchFolderTest {};

// Texts that need escaping in attributes and element text.
const char* const kAwkwardValue = "a & b <c> \"q\" 'z' Z\xC3\xBCrich \xE2\x82\xAC";

// The order matters: attributes are written right after their startElement, before any content
// closes the start tag. writeRaw comes between the two endElement-bounded levels, so its fragment
// lands inside Document.
void writeSample(XmlWriter& writer) {
    writer.startDocument("1.0", "UTF-8", "");
    writer.startElement("twx");
    writer.writeAttribute("version", "1.2");
    writer.writeAttribute("note", kAwkwardValue);
    writer.startElement("Document");
    writer.writeElement("name", kAwkwardValue);
    writer.writeRaw("<Placemark id=\"p1\"><name>raw</name></Placemark>");
    writer.endElement();
    writer.endElement();
    writer.flush();
}

// Catches XmlWriterError alone; other exceptions pass through and fail the test. The bracketed
// text stands for a call that succeeded, so comparing against it tells both outcomes apart.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const XmlWriterError& e) {
        return e.message();
    }
    return "(no XmlWriterError)";
}

TEST_F(XmlWriterTest, fileAndMemoryOutputAreTheSameWellFormedDocument) {
    std::string path = pathOf("out.twx");
    {
        // The inner scope ends the writer before the file is read back.
        XmlWriter writer{String(path)};
        writeSample(writer);
    }
    XmlWriter memory;
    writeSample(memory);
    std::string inMemory(memory.bytes(), memory.length());

    EXPECT_EQ(readFile(path), inMemory);
    auto lint = runCommand("xmllint --noout " + shellQuoted(path) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    // rfind with position 0 looks at the start of the text alone, so this is a test for a prefix.
    EXPECT_EQ(inMemory.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << inMemory;

    // The escaped texts come back unchanged, and the raw fragment is markup.
    XmlReader reader(memory.bytes(), memory.length(), "memory.twx");
    // Moves to the root twx, as the declaration gives no node. The loop below therefore starts at
    // Document, and twx is missing from the expected names.
    ASSERT_TRUE(reader.read());
    EXPECT_STREQ(reader.getAttribute("note").c_str(), kAwkwardValue);
    std::string names;
    std::vector<std::string> nameElements;
    while (reader.read()) {
        if (reader.nodeType() != XmlReader::Element)
            continue;
        names += std::string(reader.name().c_str()) + " ";
        if (reader.name() == "name")
            nameElements.push_back(reader.outerXml().c_str());
    }
    // Placemark and its name are listed as elements of their own, which shows that writeRaw did
    // not escape the fragment.
    EXPECT_EQ(names, "Document name Placemark name ");
    // In element text the characters &, < and > come out as entities, while quotes need no
    // escaping there and stay as they are.
    EXPECT_EQ(nameElements, (std::vector<std::string>{
                                "<name>a &amp; b &lt;c&gt; \"q\" 'z' Z\xC3\xBCrich \xE2\x82\xAC</name>",
                                "<name>raw</name>"}));
}

TEST_F(XmlWriterTest, declarationCarriesStandaloneOnlyWhenGiven) {
    struct Case {
        const char* version;
        const char* encoding;
        const char* standalone;
        const char* declaration;
    } cases[] = {
        {"1.0", "UTF-8", "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"1.0", "UTF-8", "yes", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        {"1.0", "", "", "<?xml version=\"1.0\"?>"},
        {"", "", "no", "<?xml version=\"1.0\" standalone=\"no\"?>"},
    };
    // An empty string leaves out the encoding or standalone part, but an empty version falls back
    // to 1.0, as a declaration must have one. The root element r is there because xmllint rejects
    // a document without one.
    for (const Case& c : cases) {
        XmlWriter writer;
        writer.startDocument(c.version, c.encoding, c.standalone);
        writer.startElement("r");
        writer.endElement();
        writer.flush();
        std::string text(writer.bytes(), writer.length());
        EXPECT_EQ(text.substr(0, text.find('\n')), c.declaration);
        std::string path = writeFile("decl.xml", text);
        auto lint = runCommand("xmllint --noout " + shellQuoted(path) + " 2>&1");
        EXPECT_EQ(lint.status, 0) << text << lint.output;
    }
}

TEST_F(XmlWriterTest, rejectedCallsThrowWithTheOperationName) {
    XmlWriter writer;
    writer.startDocument("1.0", "UTF-8", "");
    // Three calls that cannot succeed at this point: no element is open to end, no start tag is
    // open to take an attribute, and the charset is unknown.
    EXPECT_EQ(messageOf([&] { writer.endElement(); }), "Failed in vantorel::toolkit::XmlWriter::endElement");
    EXPECT_EQ(messageOf([&] { writer.writeAttribute("a", "b"); }),
              "Failed in vantorel::toolkit::XmlWriter::writeAttribute");
    EXPECT_EQ(messageOf([&] { writer.startDocument("1.0", "no-such-charset", ""); }),
              "Failed in vantorel::toolkit::XmlWriter::startDocument");
    // The writer stays usable after a failure.
    writer.startElement("r");
    writer.endElement();
    writer.flush();
    // The rejected calls left no bytes behind: the text holds one declaration and the element,
    // which is written in its short form because it has no content.
    EXPECT_EQ(std::string(writer.bytes(), writer.length()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>");
}

TEST_F(XmlWriterTest, targetThatCannotBeCreatedThrowsInternalError) {
    // The writer does not create missing parent folders, and a folder cannot itself be opened as
    // the output file; both fail in the constructor.
    for (const std::string& path : {pathOf("missing-folder/out.xml"), folder_.string()}) {
        SCOPED_TRACE(path);
        try {
            XmlWriter writer{String(path)};
            ADD_FAILURE() << "no exception";
        } catch (const XmlInternalError& e) {
            EXPECT_STREQ(e.message(), "Cannot instantiate underlying libxml2 structure");
        }
    }
}

TEST_F(XmlWriterTest, failedWriteSurfacesAtFlush) {
    // /dev/full is a Linux device that can be opened but answers each write with "no space left".
    // The short document stays in the buffer, so the calls before flush succeed and the failure
    // surfaces there.
    XmlWriter writer{String("/dev/full")};
    writer.startDocument("1.0", "UTF-8", "");
    writer.writeElement("r", "text");
    EXPECT_EQ(messageOf([&] { writer.flush(); }), "Failed in vantorel::toolkit::XmlWriter::flush");
}

// Keeps what it is given, part by part; refuses once it holds limit bytes.
class CollectingSink : public IXmlSink {
public:
    // The default limit is the largest size_t, so such a sink does not refuse.
    explicit CollectingSink(size_t limit = std::string::npos) : limit_(limit) {}
    bool write(const char* bytes, size_t length) override {
        // The limit is tested before the append, so the part that crosses it is still kept whole:
        // with a limit of 10000 and 9000 bytes held, a part of 4000 is accepted and the next one
        // is refused.
        if (bytes_.size() >= limit_)
            return false;
        bytes_.append(bytes, length);
        ++parts_;
        return true;
    }
    std::string bytes_;
    size_t parts_ = 0;

private:
    size_t limit_;
};

// Writes well over 80,000 bytes, enough to overrun the output buffer many times and to pass the
// refusing sink's limit long before the end.
void writeLongSample(XmlWriter& writer) {
    writer.startDocument("1.0", "UTF-8", "");
    writer.startElement("Document");
    for (int i = 0; i < 2000; ++i)
        writer.writeElement("name", String::format("%d %s", i, kAwkwardValue));
    writer.endElement();
    writer.flush();
}

TEST_F(XmlWriterTest, sinkGetsTheMemoryDocumentInPartsAndItsRefusalFailsTheCall) {
    XmlWriter memory;
    writeLongSample(memory);
    // Declared before the writer that refers to it, so that it outlives the writer; the refusing
    // sink below follows the same order.
    CollectingSink sink;
    {
        XmlWriter writer(sink);
        writeLongSample(writer);
    }
    // Several parts show that output goes to the sink while the document is being written, not in
    // one piece at flush.
    EXPECT_GT(sink.parts_, 10u);
    // Compares with == inside EXPECT_TRUE, so a mismatch does not print both long texts.
    EXPECT_TRUE(sink.bytes_ == std::string(memory.bytes(), memory.length()));

    CollectingSink refusing(10000);
    XmlWriter writer(refusing);
    // Which call meets the refusal depends on the buffering, so any XmlWriterError will do.
    EXPECT_NE(messageOf([&] { writeLongSample(writer); }), "(no XmlWriterError)");
    EXPECT_LT(refusing.bytes_.size(), size_t(memory.length()));
}

TEST(XmlWriterCheck, throwsOnlyForMinusOne) {
    // libxml2's writer functions return -1 on failure and otherwise a byte count, which check
    // passes through. Even -2 is no error here: the test is for exactly -1, not for negative
    // values.
    for (int result : {0, 1, 42, -2})
        EXPECT_EQ(XmlWriter::check(result, "op"), result);
    EXPECT_EQ(messageOf([] { XmlWriter::check(-1, "vantorel::toolkit::XmlWriter::writeRaw"); }),
              "Failed in vantorel::toolkit::XmlWriter::writeRaw");
}

} // namespace
