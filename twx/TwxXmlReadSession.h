#pragma once
// What one read of a document remembers from element to element, so that
// reading stays linear in the number of markups: the ids each folder holds,
// and the folders whose document view was already looked for.
//
// Ownership: made on the stack of the read; folders are not owned.

#include "toolkit/String.h"
#include "twx/TwxRef.h"
#include "twx/TwxUuid.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vantorel::twx {

class TwixieCollection;
class TwxImportReport;

struct TwxXmlReadSession {
    // The ids of each folder, filled from the folder's markups on first use.
    using IdSet = std::unordered_set<TwxUuidKey, TwxUuidKeyHash>;
    std::unordered_map<const TwixieCollection*, IdSet> ids;
    std::unordered_set<const TwixieCollection*> documentViewTried;
    // A read that only shows whether the whole document reads: markups are
    // read and dropped, so that the trial costs no memory.
    bool trial = false;
    // The prefix, with its colon, that the document's element names carry
    // and that the readers compare them without ("kml:" for a KML root
    // written `<kml:kml xmlns:kml="...">`); empty for none.
    std::string elementPrefix;
    // The line where the element of the document or of a folder being read
    // starts (a markup, say), for the warnings about it; 0 when unknown.
    int line = 0;
    // Where what the read leaves out is counted (null: it is only logged).
    TwxImportReport* report = nullptr;

    // The last reference text read, and the reference of its normal form:
    // markups in a row mostly name the same style and coordinate system.
    struct ReferenceMemo {
        std::string text;
        TwxRef normalised;
        bool filled = false;
    };
    ReferenceMemo styleReference;
    ReferenceMemo coordSysReference;

    static constexpr size_t kMaxRecurringTexts = 1024;

    // Texts that recur in every markup, each kept as one String that all
    // of them share: field names, and schema ids by the schema URL they
    // come from.
    class RecurringTexts {
    public:
        // The String make(key) gives, made once per key. At most
        // kMaxRecurringTexts are kept; past that each call makes its own.
        template <class Make>
        toolkit::String get(std::string_view key, Make&& make) {
            const auto found = index_.find(key);
            if (found != index_.end())
                return found->second;
            toolkit::String made = make();
            if (index_.size() >= kMaxRecurringTexts)
                return made;
            const std::string& kept = keys_.emplace_back(key);
            index_.emplace(std::string_view(kept), made);
            return made;
        }

    private:
        // The keys (a deque: they never move) and the index over them.
        std::deque<std::string> keys_;
        std::unordered_map<std::string_view, toolkit::String> index_;
    };
    RecurringTexts fieldNames;
    RecurringTexts schemaIds;

    // Points slot at session for the lifetime of the scope.
    class Scope {
    public:
        Scope(TwxXmlReadSession*& slot, TwxXmlReadSession& session) : slot_(slot), previous_(slot) {
            slot = &session;
        }
        ~Scope() { slot_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TwxXmlReadSession*& slot_;
        TwxXmlReadSession* previous_;
    };
};

} // namespace vantorel::twx
