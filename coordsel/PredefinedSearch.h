#pragma once
// The catalogue search of the selector's "Predefined" page as plain rules:
// which search terms the two filters stand for, and the names the catalogue
// gives for a typed text under them. No window needed; any thread that may
// use the catalogue (geokit/CtEngine.h).

#include "toolkit/StringVec.h"

#include <wx/string.h>

#include <string>

namespace vantorel::coordsel {

// Entries of the "Coordinate System Type" filter, by position in its list.
enum SystemTypeFilter { kTypeAll = 0, kTypeGeographic = 1, kTypeProjected = 2, kSystemTypeFilterCount = 3 };
// Entries of the "Projection Types" filter, by position in its list.
enum ProjectionTypeFilter {
    kProjectionAll = 0,
    kProjectionGaussKruger = 1,
    kProjectionPolar = 2,
    kProjectionStatePlane = 3,
    kProjectionUtm = 4,
    kProjectionWgs84Scar = 5,
    kProjectionTypeFilterCount = 6
};
// The untranslated labels of both filters, in list order.
extern const char* const kSystemTypeFilterLabels[kSystemTypeFilterCount];
extern const char* const kProjectionTypeFilterLabels[kProjectionTypeFilterCount];

// What the catalogue is asked for one pair of filter positions.
struct SearchTerms {
    std::string kind;        // contained in the system's kind; empty: any
    std::string namePattern; // an SQL LIKE fragment the name contains; empty: any
    bool statePlane = false; // the State Plane search instead (kind and pattern unused)
};

// The terms of the two filters' positions; a position outside its list
// counts as "All".
SearchTerms searchTermsFor(int typeIndex, int projectionIndex);

// The EPSG code a search text stands for: one to nine digits, after an
// optional "EPSG" and ":" (any case, blanks around them allowed); 0 for any
// other text.
int typedEpsgCode(const std::string& text);

// The catalogue's names for the search box's text under the two filters, in
// the catalogue's order: the text with full-width ASCII folded, matched as
// SQL LIKE matches (ASCII case ignored; "%" and "_" typed by the user act as
// wildcards; a quote is just a character); a text that is an EPSG code
// (typedEpsgCode) also finds the system of that code. Empty when the
// catalogue cannot be read; throws only what allocation throws.
toolkit::StringVec findPredefinedSystems(const wxString& text, int typeIndex, int projectionIndex);

} // namespace vantorel::coordsel
