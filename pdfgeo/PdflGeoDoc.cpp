#include "pdfgeo/PdflGeoDoc.h"

#include "host/Error.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RoPdf.h"
#include "toolkit/Exception.h"

#include <cmath>
#include <cstring>

namespace vantorel::acrokit {

namespace {

constexpr const char* kTypeName = "pdf";

// The largest resolution a page may be rasterised at in a mode and level:
// a cap in dots per inch and a budget of pixels. False for modes without a
// table, which keep the default resolution.
bool resolutionLimits(int mode, int level, double& cap, double& pixels) {
    if (mode == 0) {
        if (level == 1)
            cap = 200, pixels = 10000000;
        else if (level == 2)
            cap = 300, pixels = 20000000;
        else
            cap = 150, pixels = 5000000;
        return true;
    }
    if (mode == 1) {
        if (level == 0)
            cap = 300, pixels = 20000000;
        else if (level == 1)
            cap = 200, pixels = 10000000;
        else
            cap = 150, pixels = 5000000;
        return true;
    }
    return false;
}

} // namespace

// --- Options ------------------------------------------------------------------------

PdflGeoDocOpts::PdflGeoDocOpts(host::PDDoc hostDocument) : GeoDocOpts(kTypeName), hostDocument(hostDocument) {}

PdflGeoDocOpts::PdflGeoDocOpts(const geokit::GeoDocOpts& plain) : GeoDocOpts(plain) {}

PdflGeoDocOpts::PdflGeoDocOpts(const PdflGeoDocOpts& other)
    : GeoDocOpts(other), encodingsMask(other.encodingsMask), furtherOption(other.furtherOption),
      hostDocument(other.hostDocument), roPdf(other.roPdf) {}

PdflGeoDocOpts::~PdflGeoDocOpts() = default;

// --- Document -----------------------------------------------------------------------

PdflGeoDoc::PdflGeoDoc(const geokit::GeoDocOpts& opts) : opts_(opts) { init(); }

PdflGeoDoc::PdflGeoDoc(const PdflGeoDocOpts& opts) : opts_(opts) { init(); }

PdflGeoDoc::~PdflGeoDoc() {
    // The lists do not own their items: the layers go first, as they refer
    // to the sources.
    removeAllFeatureLayers();
    removeAllDataSources();
    // Pages hold host pages, which must go before an owned document closes.
    for (geokit::GeoPage* page : pages()) {
        if (auto* pdfPage = dynamic_cast<PdflGeoPage*>(page))
            pdfPage->releaseHostPage();
    }
    if (ownsRoPdf_)
        delete roPdf_;
}

void PdflGeoDoc::init() {
    bindPdf();
    if (!errorText() && hostDocument_) {
        loadLayers();
        loadBookmarks();
        loadAttachments();
        loadDataSources();
    }
    checkSupportFiles();
    loadPages();
    // Feature layers bind to map frames, so they come after the pages.
    if (!errorText() && hostDocument_)
        loadFeatureLayers();
    if (!hostDocument_) {
        const char* message = roPdf_ ? roPdf_->errorMessage() : nullptr;
        setErrorText(message && *message ? message : nullptr);
    }
}

void PdflGeoDoc::bindPdf() {
    if (opts_.roPdf) {
        roPdf_ = opts_.roPdf;
        hostDocument_ = roPdf_->document();
        return;
    }
    ownsRoPdf_ = true;
    if (opts_.hostDocument) {
        roPdf_ = new pdflkit::RoPdf(opts_.hostDocument);
        opts_.path = roPdf_->pathText();
    } else {
        roPdf_ = new pdflkit::RoPdf(opts_.path);
    }
    hostDocument_ = roPdf_->document();
}

void PdflGeoDoc::loadPages() {
    if (!hostDocument_)
        return;
    int count = 0;
    try {
        count = host::pdDocPageCount(hostDocument_);
    } catch (const host::Error& error) {
        setErrorText(error.what());
        return;
    }
    for (int index = 0; index < count; ++index)
        appendPage(new PdflGeoPage(this, index));
}

// The options' second path.
void PdflGeoDoc::setPath(const String& path) { opts_.text1 = path; }

String PdflGeoDoc::path() const { return roPdf_ ? roPdf_->pathText() : String(); }

geokit::GeoPage* PdflGeoDoc::createPage(const geokit::GeoPageOpts& opts) {
    setModified(true);
    return new PdflGeoPage(this, opts);
}

geokit::GeoPage* PdflGeoDoc::createPage(int index) { return new PdflGeoPage(this, index); }

// --- Save options -------------------------------------------------------------------

geokit::GeoDocSaveOpts PdflGeoDoc::pageOpts(int mode, int level) {
    geokit::GeoDocSaveOpts opts;
    opts.compression = "FLATE";
    opts.mode = 0;
    if (errorText() || !hostDocument_)
        throw common::AdHocException("Unable to open PDF document.");
    const int count = host::pdDocPageCount(hostDocument_);
    if (count == 0)
        throw common::AdHocException("No pages found in source doc.");
    double largest = -1;
    for (int index = 0; index < count; ++index) {
        PdPageHolder page;
        page.acquire(hostDocument_, index);
        const pdflkit::DoubleRect box = pdflkit::fixedRectToRect(host::pdPageCropBox(page.page()));
        const double area = (box.top - box.bottom) * (box.right - box.left);
        if (area > largest)
            largest = area;
    }
    double cap = 0;
    double pixels = 0;
    if (resolutionLimits(mode, level, cap, pixels)) {
        const double resolution = std::min(cap, 72.0 * std::sqrt(pixels) / std::sqrt(largest));
        opts.resolution = std::trunc(resolution);
    }
    return opts;
}

// --- Provider -----------------------------------------------------------------------

namespace {

PdflGeoDoc* buildDocument(const geokit::GeoDocOpts& opts) {
    if (const auto* pdfOpts = dynamic_cast<const PdflGeoDocOpts*>(&opts))
        return new PdflGeoDoc(*pdfOpts);
    return new PdflGeoDoc(opts);
}

} // namespace

PdflGeoDocProvider::PdflGeoDocProvider() : typeName_(kTypeName) {}

PdflGeoDocProvider::~PdflGeoDocProvider() = default;

String PdflGeoDocProvider::extension() const { return typeName_; }

geokit::GeoDoc* PdflGeoDocProvider::openDoc(const geokit::GeoDocOpts& opts) { return buildDocument(opts); }

geokit::GeoDoc* PdflGeoDocProvider::createDoc(const geokit::GeoDocOpts& opts) { return buildDocument(opts); }

bool PdflGeoDocProvider::handles(const String& typeName) const {
    return std::strcmp(typeName.c_str(), kTypeName) == 0;
}

PdflGeoDocProvider& PdflGeoDocProvider::instance() {
    // Never destroyed: documents may be opened while other objects are
    // destroyed at exit.
    static PdflGeoDocProvider* provider = [] {
        auto* made = new PdflGeoDocProvider();
        geokit::GeoDocProvider::registerProvider(kTypeName, made);
        return made;
    }();
    return *provider;
}

// Registers the provider when the program starts. The pdfgeo library's
// link option names this symbol as undefined, so that every program linking
// the library keeps this object, and the registration with it, even when
// it reaches documents only through GeoDocProvider::createDocument.
extern "C" const bool vantorel_pdfgeo_provider_registered = (PdflGeoDocProvider::instance(), true);

} // namespace vantorel::acrokit
