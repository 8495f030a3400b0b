#include "toolkit/xml/XmlCutShort.h"

#include "toolkit/files/FileOps.h"
#include "toolkit/xml/LibXml2Setup.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vantorel::toolkit {

namespace {

// No network, no DTD, no entity substitution; errors are not printed.
constexpr int kCheckOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr size_t kChunkBytes = 64 * 1024;

struct ContextFree {
    void operator()(xmlParserCtxtPtr context) const {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

struct FileClose {
    void operator()(std::FILE* file) const { closeFile(file); }
};

} // namespace

// A push parser holds back what a later chunk may complete, so every byte
// of the file can be given without an error as long as what was read so far
// is a well-formed beginning; an open root element at that point means the
// document has not ended.
bool xmlFileCutShort(const String& path, int& lastLine) {
    xmlsetup::ensureInitialised();
    const std::unique_ptr<std::FILE, FileClose> file(openFile(path, "rb"));
    if (!file)
        return false;
    // No SAX callbacks: nothing is built from what is parsed.
    xmlSAXHandler handler{};
    const std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, path.c_str()));
    if (!context)
        return false;
    xmlCtxtUseOptions(context.get(), kCheckOptions);
    int lines = 1;
    char last = '\0';
    std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
    for (;;) {
        const size_t length = std::fread(chunk.get(), 1, kChunkBytes, file.get());
        if (length == 0)
            break;
        lines += int(std::count(chunk.get(), chunk.get() + length, '\n'));
        last = chunk[length - 1];
        if (xmlParseChunk(context.get(), chunk.get(), int(length), 0) != 0 || !context->wellFormed)
            return false;
    }
    if (context->nameNr <= 0)
        return false;
    lastLine = last == '\n' ? lines - 1 : lines;
    return true;
}

} // namespace vantorel::toolkit
