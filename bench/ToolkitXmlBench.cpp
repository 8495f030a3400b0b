// Reading a large XML document into the lenient document model, against
// libxml2 building its own tree from the same bytes; both sides delete their
// tree inside the timed loop. Two documents: a catalogue of long,
// attribute-heavy elements, and a collection of many small placemarks with
// entity and character references, CDATA descriptions and comments, as
// markup files hold them.

#include "toolkit/xml/XmlDoc.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace vantorel::toolkit;

// A layer catalogue of about the size asked for: nested elements with
// attributes (some escaped), indented text, comments, CDATA and a few
// non-ASCII names, as stored configuration files hold them.
std::string catalogueDocument(size_t targetBytes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- generated catalogue -->\n<catalogue version=\"3\">\n";
    char buffer[1024];
    for (unsigned i = 0; text.size() < targetBytes; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "  <layer id=\"L%u\" name=\"Roads &amp; tracks %u\" visible=\"%s\" opacity=\"0.%u\">\n"
                      "    <title>Zürich roads, sheet %u</title>\n"
                      "    <source kind=\"file\" path=\"/data/maps/sheet_%u.tif\"/>\n"
                      "    <extent west=\"8.%u\" south=\"47.%u\" east=\"8.%u\" north=\"47.%u\"/>\n"
                      "    <!-- sheet %u, revised -->\n"
                      "    <style>\n      <stroke colour=\"#%06x\" width=\"%u.5\"/>\n"
                      "      <label>Km &lt; %u &gt; 0</label>\n    </style>\n"
                      "    <notes><![CDATA[checked <ok> & signed]]></notes>\n"
                      "    <description>\n      A sheet of the   road map, with tracks\n      and paths.\n"
                      "    </description>\n  </layer>\n",
                      i, i, i % 2 ? "true" : "false", i % 10, i, i, i % 97, i % 89, i % 83 + 1, i % 79 + 1, i,
                      (i * 2654435761u) & 0xFFFFFF, i % 9, i % 1000);
        text += buffer;
    }
    text += "</catalogue>\n";
    return text;
}

// Placemarks of about the size asked for: short names with entity and
// character references, a CDATA description, a comment and a point each.
std::string placemarkDocument(size_t targetBytes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<markups>\n";
    char buffer[1024];
    for (unsigned i = 0; text.size() < targetBytes; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "<!-- placemark %u -->\n"
                      "<placemark id=\"m%u\">\n"
                      " <name>Caf&#233; %u &amp; bar</name>\n"
                      " <style>s%u</style>\n"
                      " <description><![CDATA[<b>Stop %u</b> & rest]]></description>\n"
                      " <note>depth &lt; %u m</note>\n"
                      " <point><lat>47.%05u</lat><lon>8.%05u</lon></point>\n"
                      "</placemark>\n",
                      i, i, i, i % 7, i, i % 40, (i * 7919u) % 100000, (i * 104729u) % 100000);
        text += buffer;
    }
    text += "</markups>\n";
    return text;
}

const std::string& placemarks() {
    static const std::string text = placemarkDocument(5 << 20);
    return text;
}

const std::string& document() {
    static const std::string text = catalogueDocument(5 << 20);
    return text;
}

void parseOurs(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::unique_ptr<XmlDoc> doc(XmlDoc::parse(text.data(), text.size()));
        if (doc->error() || doc->root()->childCount() == 0)
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void parsePeer(benchmark::State& state, const std::string& text) {
    xmlInitParser();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "document.xml", nullptr, 0);
        if (!doc)
            state.SkipWithError("libxml2 did not parse the document");
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_XmlParse5MB_Ours(benchmark::State& state) { parseOurs(state, document()); }
BENCHMARK(BM_XmlParse5MB_Ours)->Unit(benchmark::kMillisecond);

void BM_XmlParse5MB_Peer(benchmark::State& state) { parsePeer(state, document()); }
BENCHMARK(BM_XmlParse5MB_Peer)->Unit(benchmark::kMillisecond);

void BM_XmlParseSmallElements5MB_Ours(benchmark::State& state) { parseOurs(state, placemarks()); }
BENCHMARK(BM_XmlParseSmallElements5MB_Ours)->Unit(benchmark::kMillisecond);

void BM_XmlParseSmallElements5MB_Peer(benchmark::State& state) { parsePeer(state, placemarks()); }
BENCHMARK(BM_XmlParseSmallElements5MB_Peer)->Unit(benchmark::kMillisecond);

}  // namespace
