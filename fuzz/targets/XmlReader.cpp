// The libxml2 pull reader over untrusted documents held in memory: every
// node is visited the way the converters visit them. Bad input may only end
// the walk with the reader's own parse or validity errors.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"

#include <libxml/parser.h>

#include <climits>
#include <memory>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

// Whole subtrees are printed for the first few elements only, so that one
// deep document does not cost time quadratic in its size.
constexpr unsigned kPrintedElements = 32;

void readAll(XmlReader& reader) {
    unsigned printed = 0;
    for (;;) {
        const int type = reader.nodeType();
        const String name = reader.name();
        if (type == XmlReader::Element) {
            (void)reader.getAttribute(name);
            (void)reader.getAttribute("id");
            (void)reader.getAttribute("xmlns");
            (void)reader.getAttribute("xml:lang");
            if (printed++ < kPrintedElements)
                (void)reader.outerXml();
            // Elements whose name starts with 's' are skipped with their
            // subtree, so that next() is fuzzed as well as read().
            if (name.c_str()[0] == 's') {
                if (!reader.next())
                    return;
                continue;
            }
        }
        if (!reader.read())
            return;
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(XmlReader) {
    if (size > INT_MAX)
        return 0;
    std::unique_ptr<XmlReader> reader;
    try {
        reader = std::make_unique<XmlReader>(reinterpret_cast<const char*>(data), unsigned(size), "fuzz.xml");
    } catch (const XmlInternalError&) {
        return 0;  // libxml2 made no reader (documented for the constructor only)
    }
    try {
        if (reader->read())
            readAll(*reader);
    } catch (const XmlParseError&) {
        return 0;
    } catch (const XmlValiditiyError&) {
        return 0;
    }
    // Read to the end without an error: libxml2's own tree parser, with the
    // same options, accepts the document too.
    xmlDocPtr tree = xmlReadMemory(reinterpret_cast<const char*>(data), int(size), "fuzz.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    require(tree != nullptr, "a document read to its end without error is well-formed");
    xmlFreeDoc(tree);
    return 0;
}
