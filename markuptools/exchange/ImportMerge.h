#pragma once
// The steps of a markup import that bring one imported store into a
// document: forms the document holds under a superseded id, the warning
// limit, the conflict rule between imported markups and the document's
// markups of the same id, the annotations written for them, and the
// imported forms filed with the collaboration manager or the local forms
// library. ImportAnnotations::mergeImportedStore runs them in order.
//
// The conflict rule: the first incoming markup whose id the document holds
// with a newer or an older last revision is the conflict (equal times are
// none) and the user is asked "Pinlore Conflict": Cancel writes nothing, No
// gives every imported markup a new id (all are then added beside the
// document's), Yes (and no conflict at all) skips markups older than the
// document's and lets equal or newer ones overwrite the document's data.
// An overwritten markup gets a new annotation; its old one stays.
//
// Boxes go through the platform's dialog seam (libacro::runModalMessageBox),
// so tests script them. Failures: store and host errors are not caught
// here; what was written before stays. Thread: the host's user-interface
// thread only.

#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <vector>

namespace vantorel::acrokit {
class PdflGeoDoc;
}
namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::orvanta::PinloreFiltering {
class PinloreFilter;
}
namespace vantorel::qmzkit {
class QmzClient;
}
namespace vantorel::twx {
class Twixie;
class TwxStore;
}
namespace vantorel::webkit {
class Client;
}

namespace vantorel::markuptools {

// Each form of imported that document holds under another id with the same
// part before the first "~" and the same base, fields and groups takes the
// document's id (its markups follow), so that it is not added a second time.
void adoptDocumentFormIds(twx::TwxStore& imported, const twx::TwxStore& document);

// More than limit included markups: asks "Import Annotations" (OK,
// Cancel). False on any answer but OK; on OK the list keeps its first limit
// markups. No question and true for limit markups or fewer.
bool confirmImportLimit(std::vector<twx::Twixie*>& incoming, size_t limit);

// The first incoming markup whose id the document store holds with a
// strictly newer or older last revision; -1 when there is none.
int findImportConflict(const std::vector<twx::Twixie*>& incoming, const twx::TwxStore& document);

// Where the included markups go: the page's geo document with its markup
// store, the map frame that places them, the document's markup filter
// (null when it has none) and the name of the import collection.
struct MarkupMergeTarget {
    acrokit::PdflGeoDoc& geoDoc;
    twx::TwxStore& store;
    const geokit::Mapframe& mapframe;
    orvanta::PinloreFiltering::PinloreFilter* filter = nullptr;
    toolkit::String collectionName;
};

// What mergeIncomingMarkups did.
struct MarkupMergeResult {
    // The conflict question was answered Cancel: nothing was written.
    bool cancelled = false;
    // The person stopped the writing in the progress window: the markups
    // before the stop were written whole, the rest not at all.
    bool stopped = false;
    int added = 0;
    int overwritten = 0;
    int skipped = 0;
    // Annotations exportToPage wrote.
    int written = 0;
};

// The conflict rule over incoming (markups of imported, in order), then the
// writes. New markups are copied into the import collection (made when
// missing) and their authors and last revisers join the filter's user list
// when that list is not empty (an empty list filters no author; adding to
// it would hide every other author's markups). An empty author joins too,
// so that markups without one stay shown. The writes show their progress
// (BusyProgress), which the person may stop between two markups; the users
// of the markups written by then join the list all the same.
MarkupMergeResult mergeIncomingMarkups(const std::vector<twx::Twixie*>& incoming, twx::TwxStore& imported,
                                       const MarkupMergeTarget& target);

// The page view showing the document drawn again; nothing when no view
// shows it.
void redrawDocumentView(host::PDDoc document);

// Files the chosen forms of the imported file: with the collaboration
// manager running, it is asked to import the file with the forms and the
// form locks of the document store are released and taken again (no store:
// nothing to lock); otherwise the forms of imported go into the local forms
// library. Failures of either are ignored.
void fileImportedForms(const toolkit::String& path, const toolkit::StringVec& forms, twx::TwxStore& imported,
                       twx::TwxStore* documentStore, qmzkit::QmzClient& manager, webkit::Client& locks);

} // namespace vantorel::markuptools
