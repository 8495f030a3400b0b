#pragma once
// The importer of GPX files (GPS exchange XML): each waypoint becomes a
// point markup and each track a polyline markup (the points of all its
// segments joined in document order), all in one new folder of markups
// named by a newly generated id, in geographic WGS 84 ("EPSG:4326"). The
// GPX symbol and type go into the schema "twx/gpx/1.0", which the import
// adds to the store when missing. Routes are not imported. The options'
// report (TwxImportReport) counts, and logs with the line of its start
// tag, each route ("route not imported", named by its first `name` child)
// each track of which two segments or more gave points ("track with
// joined segments"), and each waypoint and track point skipped for naming
// no place ("waypoint without numeric coordinates skipped", "track point
// without numeric coordinates skipped"). There is no GPX export.
//
// Element names are compared exactly (case-sensitive, namespaces not
// looked at). Tracks and waypoints are found at any depth outside routes,
// tracks and waypoints. Numbers are read as C's strtod reads them in the
// "C" locale. A waypoint or track point whose `lat` or `lon` is missing or
// does not start with a finite number names no place: it is skipped (a
// track keeps its other points), since any place put for it would be
// wrong. An `ele` that is no finite number gives a height of 0.
//
// Reading: the file's bytes are repaired as every XML read of this code
// base repairs them (ill-formed UTF-8 becomes U+FFFD, see TiXmlLoad.h);
// no external entity or document type is ever fetched or expanded.
// A well-formed UTF-8 document is read one track, waypoint or route at a
// time, so that the memory an import takes beside the markups it makes is
// bounded by the largest of them, not by the file. Any other file (not a
// regular file, another encoding, a document type, processing
// instructions, some character references, bytes to repair, not
// well-formed) is read whole, as before; either way the import makes the
// same markups and refuses the same files with the same messages. All
// markups are made after the file was read to its end, so a refused file
// changes nothing.
//
// Failures: importStore never throws. A file that cannot be read or is not
// well-formed XML is refused: importStore returns false with a translated
// text in the options' message, logs it as a warning of
// "Twx.Converter.Gpx", and leaves the store and the report unchanged.
// When a store operation throws, the import's folder is taken out of the store again
// with every markup in it and importStore answers false in the same way.
//
// Threads: no state of its own; the store is changed on the caller's
// thread without taking the store's lock.

#include "toolkit/String.h"
#include "twx/TwxConverter.h"

namespace vantorel::twx {

extern const toolkit::String kGpxFormatName; // "GPX"

class GpxTwxConverter : public TwxImporter {
public:
    GpxTwxConverter();
    ~GpxTwxConverter() override;

    // Imports the file at the options' source path into the store.
    bool importStore(Opts& options, TwxStore& store) override;
    // True when the source path's extension, upper-cased, is "GPX"; the
    // options' format name is not looked at, and options without a source
    // path are never accepted.
    bool canImport(Opts& options) override;
    // Empty: the importer understands no option words.
    toolkit::String getOptionsHelp() const override;
    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;
};

} // namespace vantorel::twx
