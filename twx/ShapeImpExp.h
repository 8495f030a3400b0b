#pragma once
// The shapefile converter (format "SHP"): markups written as shapefile sets
// with their tables, and shapefile sets (ours, plain ones from other tools,
// zipped ones) read back. The work is done by ShpConverter.
//
// Failures: importStore and exportStore never throw; they answer false with
// the reason in the options' message (a text that cannot be decoded or
// encoded, a markup the store refuses, a missing or unreadable file, a
// shapefile none of whose shapes could be read). An export replaces the
// files of an earlier one only when whole; an import keeps the markups it
// added before the failure. Shapes an import skips (null shapes, shapes of
// a type it does not read) are counted in the options' report.
//
// Threads: no state but the extension list; runs on the caller's thread.

#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxConverter.h"

namespace vantorel::shpkit {

class ShapeImpExp : public twx::TwxImporter, public twx::TwxExporter {
public:
    ShapeImpExp();
    ~ShapeImpExp() override;

    // ---- Reading (ShapeImport.cpp) ---------------------------------------------
    bool importStore(twx::TwxImporter::Opts& options, twx::TwxStore& store) override;
    bool canImport(twx::TwxImporter::Opts& options) override;
    // importStore's work; throws what the import steps throw.
    bool readSet(twx::TwxImporter::Opts& options, twx::TwxStore& store);

    // ---- Writing (ShapeExport.cpp) ---------------------------------------------
    // Writes the store's shapefile sets into the options' folder.
    bool exportStore(twx::TwxExporter::Opts& options, twx::TwxStore& store) override;
    // True when the format key is exactly "shm" or "shp"; it then becomes
    // "shp".
    bool canExport(twx::TwxExporter::Opts& options) override;

    // Both sides answer alike.
    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;
    // "[-flat]" and what it does (an export option).
    toolkit::String getOptionsHelp() const override;

    // "shp", "shm" and "zip".
    twx::TwxCollection<toolkit::String> extensions{true, &twx::compareStringItems};
};

} // namespace vantorel::shpkit
