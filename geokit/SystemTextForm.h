#pragma once
// The form of a coordinate-system text, which decides the one GDAL reader
// it may go to. GDAL's catch-all reader of user input hands any text that
// holds "+proj" or "+init" anywhere, and does not begin as WKT, to its
// PROJ-string reader, and PROJ searches its whole database by name for a
// text it cannot read as a PROJ string: seconds of CPU per text. Telling the
// forms apart first lets WKT go to the WKT reader alone and keeps every
// other text that holds those words away from GDAL unless it is a
// well-formed PROJ string.

#include <string_view>

namespace vantorel::geokit {

struct SystemTextForm {
    enum Kind {
        // WKT of a system, by the keywords GDAL reads as WKT (PROJCS,
        // GEOGCS, LOCAL_CS, PROJCRS, BOUNDCRS, ...), any case.
        Wkt,
        // A well-formed PROJ string (isWellFormedProjString).
        ProjString,
        // Begins with "+", or holds "+proj" or "+init", yet is neither WKT
        // nor a well-formed PROJ string: no reader may have it.
        NoProjString,
        // Anything else: codes ("EPSG:4326"), URNs, names GDAL knows.
        Other,
    };
    Kind kind;
    // WKT after "ESRI::": read, then turned from ESRI's names into OGC's.
    bool esri;
    // The text for the reader: WKT without its "ESRI::", else the text.
    std::string_view body;
};

// The form of a text without white space around it. Pure; thread-safe.
SystemTextForm systemTextFormOf(std::string_view text);

} // namespace vantorel::geokit
