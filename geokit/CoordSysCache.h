#pragma once
// The process-wide cache of coordinate-system definitions. Equal definitions
// (same PROJ definition, unit and shift, and the same system as written,
// names, axes and authority codes included; local systems by their WKT) are
// held once; each also remembers up to kTextsPerDefinition texts it was read
// from (with the ESRI-retry flag), so that reading one of those again is a
// look-up and a reference. A definition and its texts leave the cache on its final
// release.
//
// Nothing throws but allocation. Lock order: the cache lock, then
// CoordSys::sharedSrsLock() (taken by the comparisons). The cache lock is
// never held while a definition is parsed, made or deleted.

#include "geokit/CoordSys.h"
#include "toolkit/InternCache.h"

#include <deque>
#include <unordered_map>

namespace vantorel::geokit {

class CoordSysCache {
public:
    static CoordSysCache& instance();

    // A text's remembered definition with one more reference (PROJ's
    // refusal of it in its readRefusal), and the text as the cache holds it
    // in heldText when given; null when no living or kept definition
    // remembers it. Makes no String: it serves every repeated text.
    CoordSys::Cs* findText(const char* text, bool esriRetry, String* heldText = nullptr);
    // The cached definition equal to the parsed one (which is then deleted),
    // or the parsed one, cached; either with one more reference, remembering
    // the text it was read from, and with PROJ's refusal of it in error.
    CoordSys::Cs* intern(CoordSys::Cs* parsed, const String& text, bool esriRetry, String& error);
    // From the definition's final release. A definition the cache still
    // holds is kept: it gets one reference again, owned by the cache, and
    // joins the kept definitions as the newest (true; the oldest kept one
    // then goes when there are more than kKeptDefinitions). Otherwise (a
    // definition replaced while it was dying, or one made outside the
    // cache) it and its texts are taken out, and the caller deletes it
    // (false).
    bool keepReleased(CoordSys::Cs* cs);

    // More texts of one definition are read again, not remembered.
    static constexpr size_t kTextsPerDefinition = 8;
    // Definitions whose last holder let go, kept for texts read again soon.
    static constexpr size_t kKeptDefinitions = 16;

private:
    CoordSysCache();
    static int compare(const void* probe, const void* item);
    // The definition's identity (CoordSys::Cs::identity_), written on first
    // need; under the cache's lock.
    static const String& identityLocked(const CoordSys::Cs& cs);
    void rememberText(CoordSys::Cs* cs, const String& text, bool esriRetry);
    void removeLocked(const CoordSys::Cs* cs);
    // Takes the definition equal to probe out of the definitions when only
    // the cache keeps it: it then stays findable by its own texts alone.
    void forgetIfOnlyKeptLocked(const CoordSys::Cs* probe);
    // Drops the cache's reference on an evicted kept definition, under the
    // lock; the definition when that reference was the last (taken out, for
    // the caller to delete outside the lock), else null.
    CoordSys::Cs* dropKeptLocked(CoordSys::Cs* cs);

    // Texts by their hash, so that a look-up needs no String of its own.
    struct TextEntry {
        String text;
        CoordSys::Cs* cs;
    };
    using TextIndex = std::unordered_multimap<uint32_t, TextEntry>;
    static uint32_t hashText(const char* text);
    static TextIndex::iterator findEntry(TextIndex& index, const char* text);
    TextIndex& texts(bool esriRetry) { return esriRetry ? esriTexts_ : texts_; }

    toolkit::InternCache<CoordSys::Cs> definitions_;
    // Guarded by the definitions' lock.
    TextIndex texts_;
    TextIndex esriTexts_;
    // The kept definitions, oldest first, each with the cache's reference;
    // guarded by the definitions' lock. They live as long as the cache,
    // which lives until the process ends.
    std::deque<CoordSys::Cs*> kept_;
};

} // namespace vantorel::geokit
