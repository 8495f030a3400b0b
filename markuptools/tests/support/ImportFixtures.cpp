/*
 * Makes the input of import tests with the product's own classes and waits for its background
 * reading. A store from pointStore can be passed to writeStore, which adds PDFs as resources and
 * picks the converter from the path's extension. awaitPackageReadings then joins the two halves of
 * an asynchronous import, the worker's reading and the delivery on the calling thread.
 */
#include "markuptools/tests/support/ImportFixtures.h"

#include "markuptools/collaboration/PackageReadingWorker.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <wx/app.h>

#include <chrono>

namespace markuptools_test {

using vantorel::toolkit::String;
namespace twx = vantorel::twx;
namespace vt = vantorel::testing;

std::unique_ptr<twx::TwxStore> pointStore(const std::vector<LonLat>& points) {
    auto store = std::make_unique<twx::TwxStore>();
    store->setCoordSys(String("EPSG:4326"));
    twx::TwixieCollection* collection = store->provider().getOrCreateCollection(String("points"));
    for (const LonLat& point : points) {
        twx::Twixie* markup = twx::Twixie::create(store.get(), true);
        // The pair is longitude then latitude, so x is the longitude. An empty list of points
        // leaves the collection "points" without markups.
        markup->setGeometry(new twx::TwxPoint(point.first, point.second));
        collection->append(markup);
    }
    return store;
}

bool writeStore(twx::TwxStore& store, const std::string& path, std::string& error, const std::vector<PackagePdf>& pdfs) {
    // The returned collection is owned here and freed on each way out; it is used to reach the
    // first markup.
    std::unique_ptr<twx::TwixieCollection> all(store.getAllTwixies());
    for (const PackagePdf& pdf : pdfs) {
        auto resource = std::make_unique<twx::MemFileTwxResource>(String(pdf.sourcePath.c_str()));
        resource->setName(String(pdf.name.c_str()));
        // Kept because release() empties the unique_ptr, while the name is still needed for the
        // attachment reference below.
        twx::TwxResource* added = resource.get();
        if (!store.addResource(resource.release())) {
            error = "resource not added: " + pdf.name;
            return false;
        }
        // In a store without markups there is nothing to attach to, so the PDF goes in as a plain
        // resource and writing continues.
        if (pdf.attachment && all->count() > 0)
            all->itemAt(0)->addAttachment(twx::TwxRef(added->getName()));
    }
    // Any extension other than "twz" takes the XML branch.
    const bool package = vantorel::toolkit::Path(String(path.c_str())).extension() == "twz";
    twx::TwxExporter::Opts options =
        twx::TwxExporter::Opts::forTarget(String(package ? "twz" : "twx"), String(path.c_str()), vantorel::toolkit::Path());
    bool written = false;
    if (package) {
        twx::TwxTwzConverter converter;
        written = converter.exportStore(options, store);
    } else {
        twx::TwxXmlConverter converter;
        written = converter.exportStore(options, store);
    }
    // The converter leaves its message in options; on success error keeps whatever the caller had
    // in it.
    if (!written)
        error = options.message.toStdString();
    return written;
}

bool awaitPackageReadings() {
    // The wait must come first: events run before the readings end would miss their deliveries. On
    // a timeout no events are run.
    if (!vantorel::markuptools::packageReadingWorker().waitUntilRead(std::chrono::seconds(30)))
        return false;
    // Without a wx application there is no queue to run, and the answer is still true.
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    return true;
}

} // namespace markuptools_test
