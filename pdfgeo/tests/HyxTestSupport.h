#pragma once
// A one-page PDF whose page carries the given "HYXDict" value (and further
// page entries), opened through the host and read as a geo document.

#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/tests/HostDocFiles.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/TempFolder.h"

#include <memory>
#include <string>

namespace pdfgeo_test {

// A "HYXDict" value of UTM zone 33 north on WGS 84 in metres, registered
// over the whole 612 x 792 page, with further entries.
inline std::string utm33HyxDict(const std::string& entries = std::string()) {
    return "<< /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) /Units (M) >> "
           "/Registration [[0 0 500000 5300000] [612 0 520000 5300000] [612 792 520000 5320000] "
           "[0 792 500000 5320000]] " +
           entries + " >>";
}

class HyxPdf {
public:
    // hyxDict: the PDF text of the page's "HYXDict" value (empty: none);
    // pageEntries: further entries of the page dictionary; objects: further
    // objects, numbered from 4 on.
    explicit HyxPdf(const std::string& hyxDict, const std::string& pageEntries = std::string(),
                    const std::vector<std::string>& objects = {}, int mask = 0xffff) {
        path_ = writePdf(folder_, "hyx.pdf",
                         onePageObjects("[0 0 612 792]",
                                        (hyxDict.empty() ? std::string() : "/HYXDict " + hyxDict) + " " + pageEntries,
                                        objects));
        hostDoc_ = openHost(path_);
        vantorel::acrokit::PdflGeoDocOpts opts(hostDoc_);
        opts.encodingsMask = mask;
        geoDoc_ = std::make_unique<vantorel::acrokit::PdflGeoDoc>(opts);
    }
    ~HyxPdf() {
        geoDoc_.reset();
        ::host::pdDocClose(hostDoc_);
    }

    vantorel::acrokit::PdflGeoPage& page() const {
        return *static_cast<vantorel::acrokit::PdflGeoPage*>(geoDoc_->page(0));
    }
    ::host::CosObj pageDict() const { return ::host::pdPageCosObj(page().hostPage()); }
    ::host::CosObj hyxDict() const { return ::host::cosDictGet(pageDict(), "HYXDict"); }
    ::host::PDDoc hostDoc() const { return hostDoc_; }
    const std::string& path() const { return path_; }

    // A map frame read from the page's "HYXDict" (a dictionary) as the
    // provider reads it, error text and all.
    std::unique_ptr<vantorel::acrokit::HyxMapframe> read() const {
        auto mapframe = std::make_unique<vantorel::acrokit::HyxMapframe>(&page(), hyxDict());
        mapframe->readDictionary(hyxDict(), page().hostPage());
        return mapframe;
    }

private:
    vantorel::testing::TempFolder folder_{"hyx"};
    std::string path_;
    ::host::PDDoc hostDoc_;
    std::unique_ptr<vantorel::acrokit::PdflGeoDoc> geoDoc_;
};

} // namespace pdfgeo_test
