// Reading a large XML document into the lenient document model, against
// libxml2 building its own tree from the same bytes.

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

const std::string& document() {
    static const std::string text = catalogueDocument(5 << 20);
    return text;
}

void BM_XmlParse5MB_Ours(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        std::unique_ptr<XmlDoc> doc(XmlDoc::parse(text.data(), text.size()));
        if (doc->error() || doc->root()->childCount() == 0)
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlParse5MB_Ours)->Unit(benchmark::kMillisecond);

void BM_XmlParse5MB_Peer(benchmark::State& state) {
    const std::string& text = document();
    xmlInitParser();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "catalogue.xml", nullptr, 0);
        if (!doc)
            state.SkipWithError("libxml2 did not parse the document");
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlParse5MB_Peer)->Unit(benchmark::kMillisecond);

}  // namespace
