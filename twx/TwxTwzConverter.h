#pragma once
// The converter of .twz collaboration packages: a zip archive carrying one
// markup store as a TWX document, the store's resources and, on request,
// further exports of the same store (such as KML).
//
// Layout as written, in this order:
// - one entry per resource of the store's archive (in the archive's order)
//   when the options' includeResources is set: named like the resource,
//   with the comment "<id>" or "<id>@<content type>";
// - one entry per key of the options' format list (skipping "TWZ"), named
//   base name + "." + lower-cased key, commented with the key as listed and
//   holding what that key's registered exporter gives (exportToResource).
//   "TWX" is added to the list when it is missing, so every package holds
//   base name + ".twx".
// A resource whose name readers refuse (absolute, a drive, "..", longer
// or deeper than toolkit::ZipBoundsOpts allows a name) is left out, logged. Every entry is deflated at the default level, without zip64,
// attributes or extra fields; a resource's entry is dated by its file's
// modification time (bytes made in memory, and the format entries, by the
// time they are written), and names beyond ASCII carry the UTF-8 flag.
// The global comment is "Vantorel Collaboration Suite Package"; it is also
// the comment of any entry without one of its own.
//
// Reading: the package is opened as a ZipTwxArchive, which becomes the
// store's archive (its entries are the store's resources); the store
// document it chose (.twx named like the package, else the first .twx, else
// the first .kml) goes, as the archive read it, to the first registered
// importer that takes it. The package is opened once for a reading and its
// store document parsed once, by that importer. canImport opens the package
// too, but parses nothing.
// Entries named outside a folder (absolute, a drive, "..") are not kept as
// resources: they are logged and dropped.
//
// Failures: importStore and exportStore never throw: they answer false,
// with the reason in the options' message, for a package that cannot be
// read or written, also when an exporter of a listed format throws (an
// exporter that cannot write to memory throws "Not Implemented"); a package
// file is only ever replaced by a whole new one. importResource throws
// TwxException when the package cannot be read.
//
// Writing leaves the store unchanged: resources that no store attachment
// refers to are listed in the package's TWX through attachments that exist
// only while the package is written.
//
// Threads: no state of its own; runs on the caller's thread without taking
// the store's lock. Each in-memory call uses its own temporary folder.

#include "twx/TwxConverter.h"

namespace vantorel::toolkit {
class ZipWriter;
}

namespace vantorel::twx {

class TwxArchive;
class TwxResource;
class TwxStore;
class ZipTwxArchive;

class TwxTwzConverter : public TwxImporter, public TwxExporter {
public:
    // The global comment of every package written.
    static constexpr const char* kPackageComment = "Vantorel Collaboration Suite Package";

    TwxTwzConverter();
    ~TwxTwzConverter() override;

    // ---- Reading -----------------------------------------------------------

    // Reads the package at the options' source into the store (option word
    // "-formsAsData" as for TWX). True when the store document was read, or,
    // for a package without one, when it held resources.
    bool importStore(TwxImporter::Opts& options, TwxStore& store) override;
    // Empty source: whether the options name "TWZ" (any case). Otherwise
    // whether the source is a package with a store document, or else whether
    // the options name no format at all. Records "TWZ" when it accepts a
    // package.
    bool canImport(TwxImporter::Opts& options) override;
    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;
    // Reads a package held in memory; throws TwxException "Unable to import
    // TWX store from the TWX resource!" when it cannot.
    bool importResource(TwxResource& resource, TwxStore& store) override;

    // ---- Writing -----------------------------------------------------------

    // Writes the store (or the options' selection of it) as a package at the
    // options' targetPath. False, leaving an existing file as it was, when
    // the package cannot be written whole.
    bool exportStore(TwxExporter::Opts& options, TwxStore& store) override;
    // The options' format key is "TWZ" (any case).
    bool canExport(TwxExporter::Opts& options) override;
    // A package of the store as a new resource (empty name and content type,
    // new id) that the caller owns; null when it could not be written.
    TwxResource* exportToResource(TwxStore& store) override;

    // ---- Steps -------------------------------------------------------------

    // The work of importStore and exportStore; they throw what the readers
    // and writers throw.
    bool readPackage(TwxImporter::Opts& options, TwxStore& store);
    bool writePackage(TwxExporter::Opts& options, TwxStore& store);

    // The resource entries; false when the writer failed.
    static bool writeResources(toolkit::ZipWriter& writer, TwxStore& store);
    static bool writeResourceEntry(toolkit::ZipWriter& writer, const TwxResource& resource);
    // The entry of one format key (nothing for "TWZ" or a key without
    // exporter); false when the writer failed. The TWX and KML converters'
    // documents are deflated into the entry as they are written, with no
    // copy in memory (the bytes their exportToResource gives); other
    // exporters' through exportToResource.
    static bool writeFormatEntry(TwxStore& store, const toolkit::String& key, const toolkit::String& baseName,
                                 toolkit::ZipWriter& writer);
    // Whether the package opened as archive reads as importStore reads it,
    // up to handing its store document to a reader: not refused by a bound,
    // open, its store document neither nested too deep, named outside a
    // folder nor expanding past what one import may make
    // (TwxImportBound.h), and holding a store document or resources (entries named
    // outside a folder are dropped from the archive first). Otherwise false,
    // with the reason, naming the package at path, in message, and
    // *refused (when given) set where the store document expands past what
    // one import may make. The announcement of a received package asks the
    // same.
    static bool checkPackage(ZipTwxArchive& archive, const toolkit::String& path, toolkit::String& message,
                             bool* refused = nullptr);
    // The store document of an opened package as stored in it, in a new
    // resource named like the entry (the caller owns it); null when the
    // package has none. The bytes are those the archive kept when it opened
    // the package (ZipTwxArchive::documentEntry): the package is not read
    // again, so it is opened once for a whole reading.
    static TwxResource* documentToResource(TwxArchive& archive);
};

} // namespace vantorel::twx
