#pragma once
// The parameter rows of the selector's "Custom" page as data: for every
// entry of the two projection lists, which of the eight generic rows it
// shows, their labels and start values, the WKT projection parameter each
// row stands for and the range check it gets; and the look-ups between an
// entry's list name and the name of the WKT PROJECTION node that GDAL writes
// for it. Names are untranslated; the dialog translates them to show and to
// recognise a choice. Plain data, any thread.

#include <string>

namespace vantorel::coordsel {

// The range check of a row, run before any edit is written.
enum class RowCheck { None, Latitude, Longitude };

struct ParameterRowSpec {
    const char* label;        // untranslated
    double start;             // written with 14 decimals, trimmed ("0.0")
    const char* startLiteral; // written as it stands instead, when set ("1", "-41")
    const char* key;          // the WKT parameter; null where a rule writes the row or nothing is written
    RowCheck check;
};

inline constexpr int kMaximumParameterRows = 8;

// One entry's rows. Rows show top to bottom from row 1; rowCount of them.
struct ParameterLayout {
    const char* listName; // the entry, as in the projection lists
    const char* wktName;  // GDAL's PROJECTION value, underscores read as blanks; null: none
    int rowCount;
    ParameterRowSpec rows[kMaximumParameterRows];
    bool hemisphere;        // row 2 shows the hemisphere choice instead of its field
    bool firstRowHidden;    // row 1 stays hidden (the polar system has no zone)
    bool unitChoiceEnabled; // whether the parameter units may be chosen
    bool selectsNzDatum;    // the datum list selects the New Zealand datum
};

// The layout of a list entry, or null for an entry that has none ("3D
// Model", "Local Cartesian") and any unknown name.
const ParameterLayout* layoutForListName(const std::string& listName);

// The layout whose rows a system with that PROJECTION name (underscores
// read as blanks) is edited with, GDAL's other spellings included; null
// when no layout writes that projection.
const ParameterLayout* layoutForWktName(const std::string& wktName);

// The PROJECTION name (blanks for underscores) an entry's system carries:
// the layout's name, else the list name as it stands.
std::string wktNameForListName(const std::string& listName);

// The list entry that a PROJECTION name (blanks for underscores) is shown
// as when a system is read in; an unknown name comes back unchanged.
std::string listNameForWktName(const std::string& wktName);

} // namespace vantorel::coordsel
