#pragma once
// Test PDFs: small ones written from object texts (qpdf rebuilds the cross
// reference table), and a georeferenced one made by GDAL's tools.

#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace hosttest {

using vantorel::testing::readFile;
using vantorel::testing::writeFile;

// One private folder per test program, removed at exit.
inline const std::string& scratchFolder() {
    static const vantorel::testing::TempFolder folder("hosttest");
    return folder.path();
}

inline std::string scratchPath(const std::string& name) { return scratchFolder() + "/" + name; }

// A well-formed PDF of the numbered objects "1 0 obj ... endobj" in the text;
// object 1 is the catalog unless the trailer text says otherwise.
inline std::string writePdf(const std::string& name, const std::string& objects,
                            const std::string& trailer = "<< /Root 1 0 R /Size 1 >>") {
    const std::string text = "%PDF-1.7\n" + objects + "\ntrailer " + trailer + "\n%%EOF\n";
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(name.c_str(), text.data(), text.size());
    const std::string path = scratchPath(name);
    QPDFWriter writer(pdf, path.c_str());
    writer.setStaticID(true);
    writer.write();
    return path;
}

// A page tree of n pages of 200 x 100 points, catalog 1, pages 2, page
// objects from 10 on; extra is added to the catalog dictionary.
inline std::string writePagesPdf(const std::string& name, int pages, const std::string& catalogExtra = "",
                                 const std::string& moreObjects = "") {
    std::string kids, objects;
    for (int i = 0; i < pages; ++i) {
        const int id = 10 + i;
        kids += std::to_string(id) + " 0 R ";
        objects += std::to_string(id) + " 0 obj << /Type /Page /Parent 2 0 R >> endobj\n";
    }
    return writePdf(name, "1 0 obj << /Type /Catalog /Pages 2 0 R " + catalogExtra + " >> endobj\n" +
                              "2 0 obj << /Type /Pages /MediaBox [0 0 200 100] /Count " +
                              std::to_string(pages) + " /Kids [" + kids + "] >> endobj\n" + objects +
                              moreObjects);
}

// A georeferenced PDF made from a small GeoTIFF; empty when GDAL's tools
// are missing (the tests that need it then fail).
inline std::string geoPdf() {
    static const std::string path = [] {
        const std::string pdf = scratchPath("geo.pdf");
        const bool made = vantorel::testing::makeGeoPdf(pdf, "-outsize 40 30 -bands 3 -burn 90 -burn 160 -burn 60 "
                                                             "-a_srs EPSG:32633 -a_ullr 500000 4500300 500400 4500000")
                              .ok();
        return made ? pdf : std::string();
    }();
    return path;
}

// What the command printed on either stream; ok tells whether it succeeded.
inline std::string tool(const std::string& command, bool& ok) {
    const vantorel::testing::CommandResult result = vantorel::testing::runCommand(command + " 2>&1");
    ok = result.ok();
    return result.output;
}

} // namespace hosttest

#include "host/PDDoc.h"

namespace hosttest {

inline host::PDDoc openDoc(const std::string& path) {
    host::Path p = host::pathFromText(host::defaultFileSys(), path);
    try {
        host::PDDoc doc = host::pdDocOpen(p);
        host::defaultFileSys().releasePath(p);
        return doc;
    } catch (...) {
        host::defaultFileSys().releasePath(p);
        throw;
    }
}

inline void saveDoc(host::PDDoc doc, const std::string& path) {
    host::Path p = host::pathFromText(host::defaultFileSys(), path);
    try {
        host::pdDocSave(doc, p);
    } catch (...) {
        host::defaultFileSys().releasePath(p);
        throw;
    }
    host::defaultFileSys().releasePath(p);
}

// A memory stream closed at the end of the full expression that made it:
// the calls that read a stream leave closing it to the caller.
class ScopedStream {
public:
    explicit ScopedStream(const std::string& bytes) : stream_(host::streamOpenMemory(bytes)) {}
    ~ScopedStream() { host::streamClose(stream_); }
    ScopedStream(const ScopedStream&) = delete;
    ScopedStream& operator=(const ScopedStream&) = delete;
    operator host::ReadStream() const { return stream_; }

private:
    host::ReadStream stream_;
};

} // namespace hosttest

namespace hosttest {

// A PDF written byte for byte with a correct cross-reference table, so that
// hostile structures reach the reader unrepaired. Objects are numbered from 1.
inline std::string writeRawPdf(const std::string& name, const std::vector<std::string>& objects,
                               const std::string& trailerEntries) {
    const std::string text = vantorel::testing::pdfText(objects, trailerEntries);
    const std::string path = scratchPath(name);
    writeFile(path, text);
    return path;
}

} // namespace hosttest
