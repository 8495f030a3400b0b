#pragma once
// The process-wide document manager of the plug-in: the PDF layer's cache of
// geo documents, reached from the host's document views. It adds nothing to
// the cache but the view lookup; the peer server and the documents found for
// windows (HostLookups.h, resolveGeoDoc) live in its property map.
//
// Lifetime: made on the first call of instance() and deleted by
// destroyInstance() at unload; the address stays the same in between, so
// the collaboration client may keep it. Threads: as PDDocManager (lookups on
// the host's user-interface thread).

#include "host/AVTypes.h"
#include "pdfgeo/PDDocManager.h"

namespace vantorel::libacro {

class AVDocManager : public acrokit::PDDocManager {
public:
    // The process-wide manager, made (with an empty cache and markup store)
    // on the first call.
    static AVDocManager& instance();
    // Deletes the manager made by instance(), if any; the next instance()
    // makes a new one. For the unload and for tests only: no pointer to the
    // old manager may be used afterwards.
    static void destroyInstance();

    // The geo document of the view's PD document, cached on demand; null
    // for a null or closed view and when the provider makes none.
    virtual acrokit::PdflGeoDoc* geoDocForAVDoc(host::AVDoc view);

private:
    AVDocManager() = default;
};

} // namespace vantorel::libacro
