// TinyXML documents loaded through TiXmlLoad, then searched with the path
// language of TiXmlUtil and printed as HTML. The first line of the input is
// the path; the rest is the document. The depth guard of the load must count
// exactly the levels TinyXML builds: no fewer (TinyXML would recurse past
// the bound), no more (documents within it would be refused).
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/xml/TiHtmlPrinter.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlNesting.h"
#include "toolkit/xml/TiXmlUtil.h"

#include <memory>
#include <tinyxml.h>

VANTOREL_FUZZ_TARGET(TiXmlSelect) {
    using namespace vantorel::toolkit;
    const std::string input = vantorel::fuzz::asText(data, size);
    const size_t lineEnd = input.find('\n');
    const std::string path = input.substr(0, lineEnd);
    const std::string_view xml = lineEnd == std::string::npos ? std::string_view()
                                                              : std::string_view(input).substr(lineEnd + 1);
    TiXmlDocument document;
    if (!TiXmlLoad::fromBytes(document, xml))
        return 0;
    const unsigned depth = tinyXmlTreeDepth(document);
    const std::string copy = repairXmlText(xml) + std::string(8, '\0');
    vantorel::fuzz::require(tinyXmlNestsWithin(copy.c_str(), TIXML_DEFAULT_ENCODING, true, depth) &&
                                (depth == 0 || !tinyXmlNestsWithin(copy.c_str(), TIXML_DEFAULT_ENCODING, true, depth - 1)),
                            "the depth guard counts the levels TinyXML builds");
    std::unique_ptr<TiXmlNodeList> matches(TiXmlUtil::selectNodes(&document, String(path)));
    for (uint32_t i = 0; i < matches->count(); ++i)
        TiXmlUtil::selectSingleNode((*matches)[i], String(path));
    TiHtmlPrinter printer;
    document.Accept(&printer);
    return 0;
}
