// Stamp libraries: PDFs whose "Pages" name tree names their stamp pages
// "NAME=LABEL", installed by anyone into the shared stamp folder. The bytes
// are written to a file in a private folder and read as one library.
//
// Reading never reports anything: what cannot be read leaves the file's
// stamps out. Each entry read must keep the catalogue's promises: the
// file's path, a title of at most 1023 bytes without a zero byte, a name
// and a label without '=', and the entries ordered by page.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "pdfgeo/StampCatalog.h"
#include "testsupport/TempFolder.h"

#include <string>

VANTOREL_FUZZ_TARGET(StampCatalog) {
    using vantorel::fuzz::require;
    const vantorel::testing::TempFolder folder("vantorel-fuzz-stamps");
    const std::string file = folder.write("library.pdf", vantorel::fuzz::asText(data, size));
    vantorel::acrokit::StampCatalog catalog;
    vantorel::acrokit::addStampFile(vantorel::toolkit::String(file), catalog);
    int32_t previousPage = -1;
    for (const vantorel::acrokit::StampCatalogEntry& entry : catalog) {
        require(entry.path == vantorel::toolkit::String(file), "an entry names the file it came from");
        require(entry.title.size() <= 1023 && entry.title.find('\0') == std::string::npos,
                "a title is at most 1023 bytes without a zero byte");
        require(entry.name.find(vantorel::toolkit::String("=")) < 0 &&
                    entry.label.find(vantorel::toolkit::String("=")) < 0,
                "a name and a label hold no '='");
        require(entry.page >= previousPage, "entries come by page");
        previousPage = entry.page;
    }
    return 0;
}
