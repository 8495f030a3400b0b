// PDF files from outside with markup annotations (and a markup store
// embedded in the catalog): the bytes are written to a file in a private
// folder, opened through the host as the viewer opens a document, and their
// markups read into a store (fuzz/PdfMarkupFuzzing.h). A file the host
// cannot open is refused there.
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfMarkupFuzzing.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "testsupport/TempFolder.h"

VANTOREL_FUZZ_TARGET(PdfMarkups) {
    const vantorel::testing::TempFolder folder("vantorel-fuzz-markups");
    const std::string file = folder.write("input.pdf", vantorel::fuzz::asText(data, size));
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path path = host::pathFromText(fileSys, file);
    host::PDDoc doc;
    const bool opened = host::guardedRun([&] { doc = host::pdDocOpen(path); });
    fileSys.releasePath(path);
    if (!opened)
        return 0;
    vantorel::fuzz::importPdfMarkups(doc);
    host::pdDocClose(doc);
    return 0;
}
