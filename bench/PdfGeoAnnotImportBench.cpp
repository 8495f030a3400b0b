// Reading a page's markup annotations into a markup store, at 1 000, 4 000
// and 16 000 annotations on one page: the time per annotation should stay
// flat as the page fills.
//
//   AnnotImport           into a fresh store.
//   AnnotImportReference  into a fresh store, with a reference store that
//                         holds the same markups: every annotation is
//                         matched by its identifier and takes over the
//                         reference markup.
//
// The file is written once per size: one page whose annotations mix
// polygons, polylines, lines, rectangles and notes, each carrying its
// identifier, author, colour and times. Each iteration opens the file
// afresh, as an import meets a document: the objects are parsed on first
// use, inside the timed part. Opening, and emptying the store, are not
// timed.

#include "bench/TwxBenchSupport.h"
#include "geokit/GeoPage.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "testsupport/PdfText.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantorel;

constexpr int kFirstAnnotObject = 4;

// Annotation i's dictionary: the subtype and geometry cycle through the
// kinds the converter reads; the identifier is unique per i.
std::string annotObject(int i) {
    char id[40];
    std::snprintf(id, sizeof id, "6f1c2a9e-0b7d-4c3e-9a51-%012d", i);
    const double x = 10 + (i % 50) * 10;
    const double y = 10 + (i / 50 % 70) * 10;
    const std::string at = std::to_string(x) + " " + std::to_string(y) + " ";
    const std::string far = std::to_string(x + 8) + " " + std::to_string(y + 8) + " ";
    std::string shape;
    switch (i % 5) {
    case 0:
        shape = "/Subtype /Polygon /Vertices [" + at + far + std::to_string(x) + " " + std::to_string(y + 8) +
                "] /IC [0 0.5 1]";
        break;
    case 1:
        shape = "/Subtype /PolyLine /Vertices [" + at + far + std::to_string(x + 8) + " " + std::to_string(y) + "]";
        break;
    case 2:
        shape = "/Subtype /Line /L [" + at + far + "] /BS << /W 2 >>";
        break;
    case 3:
        shape = "/Subtype /Square /Rect [" + at + far + "]";
        break;
    default:
        shape = "/Subtype /Text /Name /Comment /Rect [" + at + far + "]";
        break;
    }
    return "<< /Type /Annot " + shape + " /P 3 0 R /C [1 0 0] /T (Surveyor " + std::to_string(i % 7) +
           ") /Contents (Markup " + std::to_string(i) +
           ") /CreationDate (D:20240102030405Z) /M (D:20240203040506Z) /PXRW:Info << /TWX (" + id + ") >> >>";
}

// One page of 612 x 792 points holding the annotations.
std::string annotatedPageText(int annotations) {
    std::string refs;
    for (int i = 0; i < annotations; ++i)
        refs += std::to_string(kFirstAnnotObject + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>"};
    for (int i = 0; i < annotations; ++i)
        objects.push_back(annotObject(i));
    return testing::pdfText(objects, "/Root 1 0 R");
}

// A document opened from the file, bound to a geo document, closed when the
// object goes.
class OpenedPage {
public:
    explicit OpenedPage(const std::string& path) {
        host::Path hostPath = host::pathFromText(host::defaultFileSys(), path);
        doc_ = host::pdDocOpen(hostPath);
        host::defaultFileSys().releasePath(hostPath);
        geo_ = std::make_unique<acrokit::PdflGeoDoc>(acrokit::PdflGeoDocOpts(doc_));
    }
    ~OpenedPage() {
        geo_.reset();
        host::pdDocClose(doc_);
    }
    OpenedPage(const OpenedPage&) = delete;
    OpenedPage& operator=(const OpenedPage&) = delete;

    bool read(twx::TwxStore& store, twx::TwxStore* reference) {
        acrokit::PdflTwxConverter converter;
        acrokit::PdflTwxConverter::ImporterOpts opts(geo_.get());
        opts.referenceStore = reference;
        return converter.import(opts, store);
    }

private:
    host::PDDoc doc_;
    std::unique_ptr<acrokit::PdflGeoDoc> geo_;
};

// The file of one size, and a store that read it once (the reference
// markups).
class AnnotatedPage {
public:
    AnnotatedPage(const std::string& path, int annotations) : path_(path) {
        std::ofstream(path, std::ios::binary) << annotatedPageText(annotations);
        OpenedPage(path).read(reference_, nullptr);
        for (const twx::TwixieCollection* collection : reference_.provider().collections())
            markups_ += int(collection->count());
    }

    const std::string& path() const { return path_; }
    twx::TwxStore& reference() { return reference_; }
    // The markups the first read made: one per annotation when it worked.
    int markups() const { return markups_; }

private:
    std::string path_;
    twx::TwxStore reference_;
    int markups_ = 0;
};

AnnotatedPage& annotatedPage(int annotations) {
    static bench::ScratchFolder scratch("vantorel-pdfgeo-annots");
    static std::map<int, std::unique_ptr<AnnotatedPage>> pages;
    std::unique_ptr<AnnotatedPage>& page = pages[annotations];
    if (!page)
        page = std::make_unique<AnnotatedPage>(scratch.path() + "/annots-" + std::to_string(annotations) + ".pdf",
                                               annotations);
    return *page;
}

void runImport(benchmark::State& state, bool withReference) {
    const int n = int(state.range(0));
    AnnotatedPage& page = annotatedPage(n);
    if (page.markups() != n) {
        state.SkipWithError(("the page read into " + std::to_string(page.markups()) + " markups").c_str());
        return;
    }
    twx::TwxStore* reference = withReference ? &page.reference() : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<OpenedPage>(page.path());
        auto store = std::make_unique<twx::TwxStore>();
        state.ResumeTiming();
        if (!opened->read(*store, reference)) {
            state.SkipWithError("the annotations could not be read");
            break;
        }
        state.PauseTiming();
        store.reset();
        opened.reset();
        state.ResumeTiming();
    }
    bench::reportPerMarkup(state, n);
}

void BM_AnnotImport(benchmark::State& state) { runImport(state, false); }
void BM_AnnotImportReference(benchmark::State& state) { runImport(state, true); }

BENCHMARK(BM_AnnotImport)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnnotImportReference)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
