#pragma once
// A PDF opened through the host for the markup-converter tests: one page of
// 200 x 100 points (or a file the test made), annotations written onto it
// through the host, saved so that the document starts without unsaved
// changes, and a geo document over it.

#include "geokit/GeoPage.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <memory>
#include <string>
#include <vector>

namespace pdfgeo_test {

class MarkupPdf {
public:
    // A new one-page file, or the given PDF.
    explicit MarkupPdf(const std::string& existing = std::string()) {
        const std::string path =
            existing.empty() ? writePdf(folder_, "markups.pdf",
                                        {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"})
                             : existing;
        host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
        doc_ = host::pdDocOpen(hostPath);
        host::defaultFileSys().releasePath(hostPath);
    }
    ~MarkupPdf() {
        geo_.reset();
        host::pdDocClose(doc_);
    }
    MarkupPdf(const MarkupPdf&) = delete;
    MarkupPdf& operator=(const MarkupPdf&) = delete;

    host::PDDoc doc() const { return doc_; }
    host::CosDoc cos() const { return host::pdDocCosDoc(doc_); }
    CosBuilder build() const { return CosBuilder(cos()); }

    // A new annotation of the entries ("Type" /Annot added) on the page.
    host::CosObj addAnnot(const CosEntries& entries, int pageIndex = 0) {
        CosEntries all = entries;
        all.insert(all.begin(), {"Type", build().name("Annot")});
        const host::CosObj dict = build().dict(all);
        host::PDPage page = host::pdDocAcquirePage(doc_, pageIndex);
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(dict));
        host::pdPageRelease(page);
        return dict;
    }
    // Appends any object to the page's "Annots" array (made when missing).
    void appendToAnnots(host::CosObj item, int pageIndex = 0) {
        host::PDPage page = host::pdDocAcquirePage(doc_, pageIndex);
        const host::CosObj pageDict = host::pdPageCosObj(page);
        host::CosObj annots = host::cosDictGet(pageDict, "Annots");
        if (host::cosIsNull(annots)) {
            annots = host::cosNewArray(cos(), false);
            host::cosDictPut(pageDict, "Annots", annots);
        }
        host::cosArrayAppend(annots, item);
        host::pdPageRelease(page);
    }
    // The info record "PXRW:Info" << /TWX (id) >> as an entry.
    std::pair<std::string, host::CosObj> infoWithId(const std::string& id) const {
        const host::CosObj info = host::cosNewDict(cos(), false);
        host::cosDictPut(info, "TWX", build().text(id));
        return {"PXRW:Info", info};
    }

    // Saves the document (clearing its unsaved changes) and builds the geo
    // document over it.
    vantorel::acrokit::PdflGeoDoc& saveAndOpenGeo() {
        save(folder_.pathOf("saved.pdf"));
        geo_ = std::make_unique<vantorel::acrokit::PdflGeoDoc>(vantorel::acrokit::PdflGeoDocOpts(doc_));
        return *geo_;
    }
    void save(const std::string& file) {
        host::Path path = host::pathFromText(host::defaultFileSys(), file);
        host::pdDocSave(doc_, path);
        host::defaultFileSys().releasePath(path);
    }
    bool needsSave() const { return (host::pdDocFlags(doc_) & host::DocNeedsSave) != 0; }
    const vantorel::testing::TempFolder& folder() const { return folder_; }

private:
    const vantorel::testing::TempFolder folder_{"markup-pdf"};
    host::PDDoc doc_;
    std::unique_ptr<vantorel::acrokit::PdflGeoDoc> geo_;
};

// Every markup of the store, collection by collection.
inline std::vector<vantorel::twx::Twixie*> allMarkups(const vantorel::twx::TwxStore& store) {
    std::vector<vantorel::twx::Twixie*> markups;
    for (vantorel::twx::TwixieCollection* collection : store.provider().collections())
        for (vantorel::twx::Twixie* markup : *collection)
            markups.push_back(markup);
    return markups;
}

} // namespace pdfgeo_test
