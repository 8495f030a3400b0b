// The TWX converter reads markups from views of the pull reader's nodes;
// a converter of a derived type reads them from TinyXML trees. Both must
// build the same store from the same document: every fixture, and
// documents with each kind of text and node TinyXML reads its own way
// (comments and CDATA inside texts, blank texts, references, prefixed
// names, processing instructions), are read both ways and compared as
// written TWX, with the log lines and the answers of the import.

#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using vantorel::testing::TempFolder;

// Reads every element as a tree: the route before views existed.
class TreeReadingTwxConverter : public twx::TwxXmlConverter {};

struct ViewReadResult {
    std::string answer;
    std::string log;
    std::string written;
};

std::string fileBytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

ViewReadResult readAndWrite(twx::TwxXmlConverter& reader, const std::string& path) {
    ViewReadResult result;
    twx::testing::LogCapture logs({"", "Twx.Converter.Xml"});
    twx::TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(toolkit::String(path.c_str()))};
    result.answer = reader.importStore(options, store) ? "read" : "refused: ";
    result.answer += options.message.c_str();
    result.log = logs.all();
    twx::TwxXmlConverter writer;
    toolkit::XmlWriter out;
    writer.writeDocument(store, out);
    out.flush();
    result.written = vantorel::testing::normalisedStoreText(std::string(out.bytes(), out.length()),
                                                           fileBytesOf(path),
                                                           std::filesystem::path(path).parent_path().string());
    return result;
}

void expectBothRoutesAlike(const std::string& path) {
    twx::TwxXmlConverter viewing;
    TreeReadingTwxConverter treeReading;
    const ViewReadResult fromViews = readAndWrite(viewing, path);
    const ViewReadResult fromTrees = readAndWrite(treeReading, path);
    EXPECT_EQ(fromViews.answer, fromTrees.answer) << path;
    EXPECT_EQ(fromViews.log, fromTrees.log) << path;
    EXPECT_EQ(fromViews.written, fromTrees.written)
        << path << ": " << vantorel::testing::firstDifference(fromTrees.written, fromViews.written);
}

TEST(TwxXmlMarkupView, fixturesReadAlikeFromViewsAndTrees) {
    int files = 0;
    for (const char* folder : {"xml", "xml-malformed", "mix"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(VANTOREL_TEST_DATA_DIR) + "/" + folder)) {
            expectBothRoutesAlike(entry.path().string());
            ++files;
        }
    }
    EXPECT_GE(files, 15);
}

const char* const kViewHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<twx version=\"1.2\" xmlns:twx=\"urn:twx\"><Document>"
                              "<Style id=\"TWXUUID-50000000-0000-4000-8000-000000000001\">"
                              "<IconStyle><scale>2</scale></IconStyle></Style>"
                              "<CoordSys id=\"TWXUUID-60000000-0000-4000-8000-000000000001\" type=\"epsg\">4326</CoordSys>"
                              "<Folder><name>f</name>";
const char* const kViewTail = "</Folder></Document></twx>";

// One placemark per line, each with a kind of content the tree and the view
// must read alike.
const char* const kViewPlacemarks[] = {
    // plain, with a style and a coordinate system by reference
    "<Placemark id=\"TWXUUID-a0000000-0000-4000-8000-000000000001\"><name>plain</name>"
    "<Style href=\"#TWXUUID-50000000-0000-4000-8000-000000000001\"/>"
    "<CoordSys href=\"#TWXUUID-60000000-0000-4000-8000-000000000001\"/>"
    "<Point><coordinates>7.5,46.25,3</coordinates></Point></Placemark>",
    // texts split by comments and CDATA sections, references decoded
    "<Placemark><name>a<!-- c -->b<![CDATA[ <c> ]]>d&amp;e&#233;</name>"
    "<description><![CDATA[]]>  <!-- x -->\n  </description>"
    "<LineString><coordinates>1,2 <!-- mid --> 3,4\n\t5,6</coordinates></LineString></Placemark>",
    // blank texts: kept when escaped CR makes them more than white space
    "<Placemark><name>   </name><snippet>&#13;</snippet><description>\n \t</description>"
    "<Point><coordinates> 1,2 </coordinates></Point></Placemark>",
    // byte-order-mark-like sequences that TinyXML skips as white space
    "<Placemark><name>\xEF\xBB\xBF</name><description>\xEF\xBF\xBF x</description>"
    "<Point><coordinates>1,2</coordinates></Point></Placemark>",
    // Snippet spelt with a capital, a style by URL, tags
    "<Placemark><Snippet>cap</Snippet><styleUrl>#TWXUUID-50000000-0000-4000-8000-000000000001</styleUrl>"
    "<tags><tag>one</tag><other>two</other><!-- no --><tag/></tags>"
    "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1</coordinates></LinearRing>"
    "</outerBoundaryIs></Polygon></Placemark>",
    // extended data: properties, revisions, schema data, links, notes, web links
    "<Placemark id=\"TWXUUID-a0000000-0000-4000-8000-000000000002\"><ExtendedData>"
    "<Data name=\"p\"><displayName>P</displayName><value>v<!-- -->w</value></Data><Data><value>x</value></Data>"
    "<revisions><revision id=\"TWXUUID-c0000000-0000-4000-8000-000000000001\" timestamp=\"2024-01-01T00:00:00Z\" "
    "user=\"u\"/><revision/></revisions>"
    "<SchemaData schemaUrl=\"#twx/twixie/1.2\" id=\"TWXUUID-b0000000-0000-4000-8000-000000000001\">"
    "<SimpleData name=\"timestamp\">2023-05-01T12:00:00Z</SimpleData><SimpleData name=\"modified\">"
    "2023-06-01T12:00:00Z</SimpleData><SimpleData>no name</SimpleData></SchemaData>"
    "<SchemaData schemaUrl=\"#survey\"><SimpleData name=\"kind\" group=\"g\">well</SimpleData></SchemaData>"
    "<SchemaData>no url</SchemaData>"
    "<twx:content name=\"note\" id=\"TWXUUID-d0000000-0000-4000-8000-000000000001\">a note</twx:content>"
    "<content name=\"empty\"></content>"
    "<link name=\"missing\" id=\"TWXUUID-d0000000-0000-4000-8000-000000000002\" url=\"Photo/none.jpg\" "
    "content-type=\"Quillon\"/><twx:link>no id</twx:link>"
    "<href url=\"http://example.com/a\"/><twx:href url=\"http://example.com/b\"/><href/>"
    "</ExtendedData><Point><coordinates>1,2</coordinates></Point></Placemark>",
    // geometries the reader does not read, and none at all
    "<Placemark><name>multi</name><MultiGeometry><Point><coordinates>1,2</coordinates></Point></MultiGeometry>"
    "</Placemark>",
    "<Placemark><name>none</name></Placemark>",
    // nodes only the printed route reads: a processing instruction, a
    // reference in an attribute, a name TinyXML does not take
    "<Placemark><name>pi<?pi data?>after</name><Point><coordinates>1,2</coordinates></Point></Placemark>",
    "<Placemark id=\"TWXUUID-a0000000-0000-4000-8000-00000000000&#51;\"><name t=\"a&amp;b\">ref</name>"
    "<Point><coordinates>1,2</coordinates></Point></Placemark>",
    "<Placemark><name>x</name><twx:_odd>y</twx:_odd><Point><coordinates>1,2</coordinates></Point></Placemark>",
    // namespaced elements and attributes the readers do not ask for
    "<Placemark xmlns:q=\"urn:q\" q:id=\"ignored\"><q:name>not the name</q:name><name>ns</name>"
    "<Point><coordinates>1,2</coordinates></Point></Placemark>",
    // the same id twice: the second is not added
    "<Placemark id=\"TWXUUID-a0000000-0000-4000-8000-000000000001\"><name>again</name>"
    "<Point><coordinates>9,9</coordinates></Point></Placemark>",
};

TEST(TwxXmlMarkupView, everyKindOfContentReadsAlikeFromViewsAndTrees) {
    TempFolder folder("twx-markup-view");
    std::string all;
    int index = 0;
    for (const char* placemark : kViewPlacemarks) {
        all += placemark;
        expectBothRoutesAlike(folder.write("one-" + std::to_string(index++) + ".twx",
                                           std::string(kViewHead) + placemark + kViewTail));
    }
    expectBothRoutesAlike(folder.write("all.twx", kViewHead + all + kViewTail));
    // A markup directly under the document goes to the first folder.
    expectBothRoutesAlike(folder.write("top.twx", std::string(kViewHead) + "</Folder>" + kViewPlacemarks[0] +
                                                      "<Folder>" + kViewTail));
    // A document cut off inside a markup, and one broken after it.
    const std::string whole = kViewHead + all + kViewTail;
    expectBothRoutesAlike(folder.write("cut.twx", whole.substr(0, whole.size() / 2)));
    expectBothRoutesAlike(folder.write("broken.twx", kViewHead + all + "<a></b>" + kViewTail));
}

} // namespace
