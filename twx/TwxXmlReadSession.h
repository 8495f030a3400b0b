#pragma once
// What one read of a document remembers from element to element, so that
// reading stays linear in the number of markups: the ids each folder holds,
// and the folders whose document view was already looked for.
//
// Ownership: made on the stack of the read; folders are not owned.

#include "twx/TwxUuid.h"

#include <unordered_map>
#include <unordered_set>

namespace vantorel::twx {

class TwixieCollection;

struct TwxXmlReadSession {
    // The ids of each folder, filled from the folder's markups on first use.
    using IdSet = std::unordered_set<TwxUuidKey, TwxUuidKeyHash>;
    std::unordered_map<const TwixieCollection*, IdSet> ids;
    std::unordered_set<const TwixieCollection*> documentViewTried;
    // A read that only shows whether the whole document reads: markups are
    // read and dropped, so that the trial costs no memory.
    bool trial = false;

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
