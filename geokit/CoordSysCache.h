#pragma once
// The process-wide cache of coordinate-system definitions. Equal definitions
// (same PROJ definition, unit and shift; local systems by their WKT) are held
// once; each also remembers up to kTextsPerDefinition texts it was read from
// (with the ESRI-retry flag), so that reading one of those again is a look-up
// and a reference. A definition and its texts leave the cache on its final
// release.
//
// Nothing throws but allocation. Lock order: the cache lock, then
// CoordSys::sharedSrsLock() (taken by the comparisons). The cache lock is
// never held while a definition is parsed, made or deleted.

#include "geokit/CoordSys.h"
#include "toolkit/InternCache.h"

#include <unordered_map>

namespace vantorel::geokit {

class CoordSysCache {
public:
    static CoordSysCache& instance();

    // A text's remembered definition with one more reference, with PROJ's
    // refusal of it in error; null when no living definition remembers it.
    CoordSys::Cs* findText(const String& text, bool esriRetry, String& error);
    // The cached definition equal to the parsed one (which is then deleted),
    // or the parsed one, cached; either with one more reference, remembering
    // the text it was read from, and with PROJ's refusal of it in error.
    CoordSys::Cs* intern(CoordSys::Cs* parsed, const String& text, bool esriRetry, String& error);
    // From the definition's final release, before it is deleted.
    void remove(const CoordSys::Cs* cs);

    // More texts of one definition are read again, not remembered.
    static constexpr size_t kTextsPerDefinition = 8;

private:
    CoordSysCache();
    static int compare(const void* probe, const void* item);
    void rememberText(CoordSys::Cs* cs, const String& text, bool esriRetry);

    using TextIndex = std::unordered_map<String, CoordSys::Cs*>;
    TextIndex& texts(bool esriRetry) { return esriRetry ? esriTexts_ : texts_; }

    toolkit::InternCache<CoordSys::Cs> definitions_;
    // Guarded by the definitions' lock.
    TextIndex texts_;
    TextIndex esriTexts_;
};

} // namespace vantorel::geokit
