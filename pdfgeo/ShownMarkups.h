#pragma once
// The markups a page's annotations may show, for a writer that puts many
// markups onto one page (an import): before a markup is written, the
// annotation already showing it is looked for on the page and replaced, and
// looking through the whole page for each of N markups makes the writing of
// N markups cost N * N. The writer asks mayShow first and looks only for an
// identifier the page may show.
//
// Made from the page: the identifiers that the "PXRW:Info" "TWX" entries
// of its annotations read as. It may hold more than the page shows (it is
// never told of annotations taken off the page), never less as long as
// whoever puts an annotation showing a markup on the page while it is in
// use adds the markup's identifier (PdflAnnotWriter::exportToPage does).
//
// Host errors of reading the page pass through. Host user-interface thread
// only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "twx/TwxUuid.h"

#include <optional>
#include <unordered_set>

namespace vantorel::acrokit {

class ShownMarkups {
public:
    // Nothing shown.
    ShownMarkups() = default;
    explicit ShownMarkups(host::PDPage page);

    // False when no annotation of the page shows the markup.
    bool mayShow(const twx::TwxUuid& id) const;
    // An annotation showing the markup is on the page now.
    void add(const twx::TwxUuid& id);

    // The markup an annotation shows: its "PXRW:Info" record's "TWX" text,
    // read as an identifier; none when it has none or the text is empty.
    static std::optional<twx::TwxUuid> markupIdOf(host::CosObj annot);

private:
    std::unordered_set<twx::TwxUuidKey, twx::TwxUuidKeyHash> ids_;
};

} // namespace vantorel::acrokit
