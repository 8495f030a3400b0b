/*
 * Finds the map frames a page carries in three encodings and turns them into objects, dropping
 * those that do not end valid. mapframesFor is the entry point: it checks for a host page and
 * calls the provider's readMapframes, which looks up its own keys in the page dictionary. Host
 * errors are caught at two levels, around one map frame and around the whole provider, so a
 * malformed entry costs as little as possible. The registry holds the providers in a fixed order:
 * ISO, HYX, then the own entries.
 */
#include "pdfgeo/MapframeProviders.h"

#include "host/Error.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/logging/Logger.h"

#include <cstdlib>

namespace vantorel::acrokit {

namespace {

using Mapframes = std::vector<std::unique_ptr<PdflMapframe>>;

// The log is the only trace of a host error, since callers just get fewer map frames. The source
// name is the same for every provider.
void logReadFailure(const char* what) {
    toolkit::Logger::root()->error(toolkit::String::format("A map frame could not be read: %s", what),
                                   "PdflMapframeProvider::readMapframes", __LINE__);
}

// Reads one map frame and keeps it when it ends valid. A host error raised
// by malformed content drops that map frame only: the rest of the page is
// still read.
template <class Read>
void readOne(Mapframes& result, std::unique_ptr<PdflMapframe> mapframe, Read read) {
    // Only host errors are caught; any other exception passes to the caller. On the early return
    // the unique_ptr destroys the half-read map frame.
    try {
        read(*mapframe);
    } catch (const host::Error& error) {
        logReadFailure(error.what());
        return;
    }
    // Problems a reader notes in the map frame itself raise nothing, so an invalid map frame is
    // left out here without a log entry.
    if (mapframe->isValid())
        result.push_back(std::move(mapframe));
}

// The XObjects of the page's resources that carry a GEO measure, in the
// order the host enumerates them.
std::vector<std::pair<toolkit::String, host::CosObj>> geoFormXObjects(host::CosObj pageDict) {
    std::vector<std::pair<toolkit::String, host::CosObj>> forms;
    const host::CosObj resources = host::cosDictGet(pageDict, "Resources");
    if (host::cosType(resources) != host::CosType::Dict)
        return forms;
    const host::CosObj xobjects = host::cosDictGet(resources, "XObject");
    if (host::cosType(xobjects) != host::CosType::Dict)
        return forms;
    host::cosDictEnum(xobjects, [&](host::Atom key, host::CosObj value) {
        // The resource name is kept with the form because readFormMeasure needs it to find where
        // the page's content paints the form.
        if (hasGeoMeasure(value))
            forms.emplace_back(toolkit::String(host::atomToString(key).c_str()), value);
        return true;
    });
    return forms;
}

std::vector<host::CosObj> geoViewports(host::CosObj pageDict) {
    std::vector<host::CosObj> viewports;
    const host::CosObj array = host::cosDictGet(pageDict, "VP");
    if (host::cosType(array) != host::CosType::Array)
        return viewports;
    // Keeps the array's order; viewports without a GEO measure, such as plain scale viewports, are
    // passed over.
    for (size_t i = 0, n = host::cosArrayLength(array); i < n; ++i) {
        const host::CosObj viewport = host::cosArrayGet(array, i);
        if (hasGeoMeasure(viewport))
            viewports.push_back(viewport);
    }
    return viewports;
}

} // namespace

PdflMapframeProvider::~PdflMapframeProvider() = default;

Mapframes PdflMapframeProvider::mapframesFor(PdflGeoPage& page) const {
    // The readMapframes overrides use the host page without testing it, so they rely on this
    // check.
    if (!page.hostPage())
        return {};
    try {
        // The catch below is for errors outside a single map frame, for example while the page's
        // entries are being listed. It gives up the provider's whole result, including map frames
        // already read.
        return readMapframes(page);
    } catch (const host::Error& error) {
        logReadFailure(error.what());
        return {};
    }
}

const toolkit::TypedVec<PdflMapframeProvider>& PdflMapframeProvider::registry() {
    static toolkit::TypedVec<PdflMapframeProvider> providers(-1, 4, true);
    // The list outlives the call, so the count test keeps later calls from adding the three
    // providers again.
    if (providers.count() == 0) {
        providers.append(new IsoMapframeProvider());
        providers.append(new HyxMapframeProvider());
        providers.append(new PdflGeoMapframeProvider());
    }
    return providers;
}

// --- ISO 32000 --------------------------------------------------------------------

IsoMapframeProvider::~IsoMapframeProvider() = default;

int IsoMapframeProvider::kind() const { return kIsoKind; }

Mapframes IsoMapframeProvider::readMapframes(PdflGeoPage& page) const {
    const host::PDPage hostPage = page.hostPage();
    const host::CosObj pageDict = host::pdPageCosObj(hostPage);
    // Both lists are complete before any map frame is read, so no reading happens inside the
    // host's enumeration. Forms come before viewports in the result.
    const auto forms = geoFormXObjects(pageDict);
    const auto viewports = geoViewports(pageDict);
    Mapframes result;
    for (const auto& entry : forms) {
        const auto& name = entry.first;
        const auto& form = entry.second;
        readOne(result, std::make_unique<IsoMapframe>(&page, form), [&](PdflMapframe& mapframe) {
            // The cast holds because readOne passes back the very object made in this call.
            static_cast<IsoMapframe&>(mapframe).readFormMeasure(name, form, hostPage);
        });
    }
    for (const host::CosObj& viewport : viewports) {
        readOne(result, std::make_unique<IsoMapframe>(&page, viewport), [&](PdflMapframe& mapframe) {
            static_cast<IsoMapframe&>(mapframe).readViewportMeasure(viewport, hostPage);
        });
    }
    return result;
}

// --- HYX ---------------------------------------------------------------------------

HyxMapframeProvider::~HyxMapframeProvider() = default;

int HyxMapframeProvider::kind() const { return kHyxKind; }

Mapframes HyxMapframeProvider::readMapframes(PdflGeoPage& page) const {
    const host::PDPage hostPage = page.hostPage();
    const host::CosObj entry = host::cosDictGet(host::pdPageCosObj(hostPage), "HYXDict");
    std::vector<host::CosObj> dictionaries;
    // The entry may be one dictionary or an array of them; anything else that is not null is
    // handed to the reader as it is.
    if (host::cosType(entry) == host::CosType::Array) {
        for (size_t i = 0, n = host::cosArrayLength(entry); i < n; ++i)
            dictionaries.push_back(host::cosArrayGet(entry, i));
    } else if (!host::cosIsNull(entry)) {
        dictionaries.push_back(entry);
    }
    Mapframes result;
    // Read from last to first: an array of A, B, C gives map frames in the order C, B, A.
    for (auto it = dictionaries.rbegin(); it != dictionaries.rend(); ++it) {
        const host::CosObj dictionary = *it;
        readOne(result, std::make_unique<HyxMapframe>(&page, dictionary), [&](PdflMapframe& mapframe) {
            static_cast<HyxMapframe&>(mapframe).readDictionary(dictionary, hostPage);
            // Supplies the crop box when the dictionary gave no neatline. It runs inside the
            // callback, so a host error raised here also drops this map frame only.
            if (mapframe.isValid() && mapframe.neatline().count() == 0)
                mapframe.setNeatline(cropBoxRing(page));
        });
    }
    return result;
}

// --- Own 3-D entries -----------------------------------------------------------------

PdflGeoMapframeProvider::~PdflGeoMapframeProvider() = default;

int PdflGeoMapframeProvider::kind() const { return kOwnGeoKind; }

Mapframes PdflGeoMapframeProvider::readMapframes(PdflGeoPage& page) const {
    const host::CosObj entries = host::cosDictGet(host::pdPageCosObj(page.hostPage()), "PXRW:GEO");
    Mapframes result;
    // Unlike "HYXDict", a single dictionary is not accepted here: without an array there are no
    // map frames.
    if (host::cosType(entries) != host::CosType::Array)
        return result;
    for (size_t i = 0, n = host::cosArrayLength(entries); i < n; ++i) {
        const host::CosObj entry = host::cosArrayGet(entries, i);
        // A host error raised by a malformed entry drops that entry only.
        try {
            // The constructor does the reading, so the construction itself has to be inside the
            // try; readOne, which takes a finished object, would not cover it.
            auto mapframe = std::make_unique<PdflGeoMapframe>(&page, entry);
            if (mapframe->isValid())
                result.push_back(std::move(mapframe));
        } catch (const host::Error& error) {
            logReadFailure(error.what());
        }
    }
    return result;
}

} // namespace vantorel::acrokit
