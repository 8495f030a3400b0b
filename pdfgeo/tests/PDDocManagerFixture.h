#pragma once
// Host documents for the document-manager tests: one small one-page PDF
// opened through the host as many times as a test needs, each open a
// distinct document handle.

#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/TempFolder.h"

#include <string>
#include <vector>

namespace pdfgeo_test {

class HostDocs {
public:
    explicit HostDocs(int count) {
        const std::string path = writePdf(folder_, "page.pdf",
                                          {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
        host::IFileSys& fs = host::defaultFileSys();
        host::Path hostPath = host::pathFromText(fs, path);
        for (int i = 0; i < count; ++i)
            docs_.push_back(host::pdDocOpen(hostPath));
        fs.releasePath(hostPath);
    }
    ~HostDocs() {
        for (host::PDDoc doc : docs_)
            host::pdDocClose(doc);
    }
    HostDocs(const HostDocs&) = delete;
    HostDocs& operator=(const HostDocs&) = delete;

    host::PDDoc operator[](size_t index) const { return docs_.at(index); }
    size_t size() const { return docs_.size(); }

private:
    const vantorel::testing::TempFolder folder_{"doc-manager"};
    std::vector<host::PDDoc> docs_;
};

} // namespace pdfgeo_test
