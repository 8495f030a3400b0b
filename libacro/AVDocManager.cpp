#include "libacro/AVDocManager.h"

#include "host/AVDoc.h"
#include "pdfgeo/PdflGeoDoc.h"

namespace vantorel::libacro {

namespace {
AVDocManager* theManager = nullptr;
}

AVDocManager& AVDocManager::instance() {
    if (!theManager) {
        // Keeps the "pdf" provider, through which the cache makes its
        // documents, registered in a program linked with the static library.
        acrokit::PdflGeoDocProvider::instance();
        theManager = new AVDocManager();
    }
    return *theManager;
}

void AVDocManager::destroyInstance() {
    delete theManager;
    theManager = nullptr;
}

acrokit::PdflGeoDoc* AVDocManager::geoDocForAVDoc(host::AVDoc view) {
    if (!view || !host::avDocIsOpen(view))
        return nullptr;
    return geoDocFor(host::avDocGetPDDoc(view));
}

} // namespace vantorel::libacro
