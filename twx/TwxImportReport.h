#pragma once
// What an import left out of the store although the file held it: elements
// skipped because they cannot be read as they stand (an empty geometry, a
// null shape) and kinds the importer does not take (GPX routes). Each is
// counted under its kind, in the order the kinds were first met, and logged
// once with its line in the file, so that the "Features" window can say
// "2 routes not imported" and the log where each one was.
//
// An importer fills the report of its options (TwxImporter::Opts::report)
// while it reads; the caller reads it afterwards. Nothing in it stops an
// import: what is counted here was left out and the rest was read.
//
// Threads: one import at a time, on the thread that runs it.

#include "toolkit/String.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::twx {

class TwxImportReport {
public:
    // One kind of element left out, and how many of it.
    struct Kind {
        toolkit::String singular; // "route not imported"
        toolkit::String plural;   // "routes not imported"
        int count = 0;
    };

    // Counts one element left out under its kind (named in singular and
    // plural) and logs it as a warning: the kind, the line of the file
    // where it stands (none when line is 0 or less) and the detail, when
    // there is one ("empty Polygon in Placemark \"Lake\""). With a count
    // above 1, that many elements of the kind are counted and logged in
    // one line (elements a reader passes over in bulk, past a bound).
    void leftOut(const toolkit::String& singular, const toolkit::String& plural, int line,
                 const toolkit::String& detail = toolkit::String(), int count = 1);

    bool empty() const { return kinds_.empty(); }
    // Elements left out, of every kind.
    int total() const;
    const std::vector<Kind>& kinds() const { return kinds_; }
    // One line a kind, "1 route not imported", "2 routes not imported".
    std::vector<toolkit::String> lines() const;
    void clear() { kinds_.clear(); }

    // A text of the file as a detail shows it: whole when it has at most
    // maxBytes bytes, else its first maxBytes at most, cut before a UTF-8
    // sequence rather than inside it, and "...".
    static std::string excerpt(std::string_view text, size_t maxBytes);

private:
    std::vector<Kind> kinds_;
};

} // namespace vantorel::twx
