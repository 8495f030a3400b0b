// The markup store a PDF carries in its catalog ("PXRW:Info" /TWX) with
// the files its markups attach, kept in the catalog's embedded files: the
// input is the store, then each file after a line "==> NAME <==" that
// names it. They are put into a blank one-page document in memory, whose
// markups are then read (fuzz/PdfMarkupFuzzing.h).
//
// The reading extracts the store and its files into a temporary folder of
// its own. Here the temporary folders go below a private folder, which must
// be empty again after every read: a file left behind, or written beside
// the reading folder under a name that climbs out of it, is a fault.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfMarkupFuzzing.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "host/Stream.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/DirectoryListing.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantorel::fuzz::require;

struct Part {
    std::string name;
    std::string bytes;
};

// The store (unnamed) and the named files after it.
std::vector<Part> splitParts(const std::string& text) {
    static const std::string kOpen = "\n==> ", kClose = " <==\n";
    std::vector<Part> parts(1);
    std::size_t at = 0;
    for (;;) {
        const std::size_t marker = text.find(kOpen, at);
        const std::size_t close = marker == std::string::npos ? marker : text.find(kClose, marker + kOpen.size());
        if (close == std::string::npos) {
            parts.back().bytes += text.substr(at);
            return parts;
        }
        parts.back().bytes += text.substr(at, marker - at);
        parts.push_back(Part{text.substr(marker + kOpen.size(), close - marker - kOpen.size()), std::string()});
        at = close + kClose.size();
    }
}

// A private folder that the process's temporary folders go below, and the
// blank document beside it; made at the first call, before anything asks
// for the temporary folder, and removed at exit.
struct Scratch {
    Scratch() : base("vantorel-fuzz-embedded") {
        temp = base.pathOf("temp");
        fs::create_directory(temp);
        setenv("TMPDIR", temp.c_str(), 1);
        require(fs::equivalent(vantorel::toolkit::tempDirectory().c_str(), temp),
                "the temporary folder is the private one");
        blank = base.write("blank.pdf", vantorel::testing::pdfText(
                                            {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"},
                                            "/Root 1 0 R"));
    }
    const vantorel::testing::TempFolder base;
    std::string temp;
    std::string blank;
};

host::CosObj streamOf(host::CosDoc cos, const std::string& bytes) {
    host::ReadStream source = host::streamOpenMemory(bytes);
    const host::CosObj stream = host::cosNewStream(cos, source, -1, host::StreamData::Decoded, host::CosObj());
    host::streamClose(source);
    return stream;
}

void embed(host::PDDoc doc, const std::vector<Part>& parts) {
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    const host::CosObj catalog = host::cosDocRoot(cos);
    const host::CosObj info = host::cosNewDict(cos, false);
    host::cosDictPut(info, "TWX", streamOf(cos, parts.front().bytes));
    host::cosDictPut(catalog, "PXRW:Info", info);
    const host::CosObj names = host::cosNewArray(cos, false);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const host::CosObj files = host::cosNewDict(cos, false);
        host::cosDictPut(files, "F", streamOf(cos, parts[i].bytes));
        const host::CosObj spec = host::cosNewDict(cos, false);
        host::cosDictPut(spec, "Type", host::cosNewName(cos, false, host::atomFromString("Filespec")));
        host::cosDictPut(spec, "EF", files);
        host::cosArrayAppend(names, host::cosNewString(cos, false, parts[i].name));
        host::cosArrayAppend(names, spec);
    }
    const host::CosObj tree = host::cosNewDict(cos, false);
    host::cosDictPut(tree, "Names", names);
    const host::CosObj nameDict = host::cosNewDict(cos, false);
    host::cosDictPut(nameDict, "EmbeddedFiles", tree);
    host::cosDictPut(catalog, "Names", nameDict);
}

} // namespace

VANTOREL_FUZZ_TARGET(PdfEmbeddedStore) {
    static const Scratch scratch;
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path path = host::pathFromText(fileSys, scratch.blank);
    const host::PDDoc doc = host::pdDocOpen(path);
    fileSys.releasePath(path);
    embed(doc, splitParts(vantorel::fuzz::asText(data, size)));
    vantorel::fuzz::importPdfMarkups(doc);
    host::pdDocClose(doc);
    for (const auto& entry : fs::directory_iterator(scratch.base.path())) {
        const std::string name = entry.path().filename().string();
        require(name == "temp" || name == "blank.pdf", "the read writes inside its temporary folder only");
    }
    require(fs::is_empty(scratch.temp), "the read removes its temporary folder");
    return 0;
}
