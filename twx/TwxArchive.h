#pragma once
// The resource archive of a markup store: its resources by name, loaded on
// demand from the folder of the document the store was read from
// (FileTwxArchive) or taken from the entries of a .twz package
// (ZipTwxArchive). The archive also hands the main XML document to the
// readers, writes resources out (saveResources) and supplies the default
// icon "__defaulticon.png".
//
// Names come from other people's files: an archive only ever resolves a
// relative name below its own folder; absolute names, drive letters and
// ".." components are refused.
//
// Ownership: the archive owns every resource it holds and observes each
// (a resource renamed through setName is re-keyed); removeResource hands
// one back to the caller, detached.

#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/TypedMap.h"
#include "toolkit/TypedVec.h"
#include "toolkit/zip/ZipBounds.h"
#include "twx/TwxCollection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class TiXmlDocument;

namespace vantorel::toolkit {
class ZipEntry;
} // namespace vantorel::toolkit

namespace vantorel::twx {

class TwxResource;
class TwxStore;

class TwxArchive : public toolkit::Observer {
public:
    // The name getResource answers with the default icon.
    static constexpr const char* kDefaultIconName = "__defaulticon.png";

    TwxArchive();
    TwxArchive(const TwxArchive&) = delete;
    TwxArchive& operator=(const TwxArchive&) = delete;
    // Detaches from and deletes every resource.
    ~TwxArchive() override;

    // A renamed resource moves to its new name.
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;

    // The resource of that name: held, the default icon, loaded from the
    // source (and held from then on), or found under baseLocation; null.
    virtual TwxResource* getResource(const toolkit::String& name);
    virtual bool hasResource(const toolkit::String& name);
    // Takes the resource; false (the caller keeps it) for null or a name
    // already held.
    virtual bool addResource(TwxResource* resource);
    // Hands the resource of that name back, detached; null when absent.
    virtual TwxResource* removeResource(const toolkit::String& name);
    virtual bool isOpen() const = 0;
    // Writes every resource below folder and attaches it to the store
    // (skipping the document the store was read from); returns a new list
    // of error texts "Error saving: <path>" (empty when all were written).
    // A name that would write outside folder is not written: it is logged
    // and reported in the list.
    virtual TwxCollection<toolkit::String>* saveResources(TwxStore& store, const toolkit::String& folder) = 0;
    virtual TwxArchive* clone() const = 0;
    virtual const toolkit::String& getLabel() const { return label_; }
    virtual void setLabel(const toolkit::String& label) { label_ = label; }

    // The names in the order they were added.
    const toolkit::TypedVec<toolkit::String>& names() const { return names_; }
    const toolkit::String& baseLocation() const { return baseLocation_; }
    const toolkit::String& sourcePath() const { return sourcePath_; }
    const toolkit::String& creationText() const { return creationText_; }
    void setCreationText(const toolkit::String& text) { creationText_ = text; }
    const toolkit::String& modificationText() const { return modificationText_; }
    void setModificationText(const toolkit::String& text) { modificationText_ = text; }

protected:
    // A new resource loaded from the archive's source; null.
    virtual TwxResource* doGetResource(const toolkit::String& name) = 0;
    virtual bool sourceHasResource(const toolkit::String& name) const { return false; }
    // Appends a name to names() without a resource; false when it cannot.
    bool appendName(const toolkit::String& name);

    toolkit::String label_;
    toolkit::String baseLocation_;
    toolkit::TypedMap<toolkit::String, TwxResource> resources_;
    toolkit::String sourcePath_;
    toolkit::String creationText_;
    toolkit::String modificationText_;

private:
    // Where the name stands in names_, its first place when a rename made
    // it stand twice; false when it is not there.
    bool findName(const toolkit::String& name, uint32_t& index) const;
    void forgetPosition(const toolkit::String& name, uint32_t index);

    toolkit::TypedVec<toolkit::String> names_;
    // The places of each name in names_, so that adding, renaming and
    // removing find a name at once, not by comparing it with every other
    // (a package may hold thousands of entries).
    std::unordered_multimap<toolkit::String, uint32_t> namePositions_;
};

// An archive that holds a main XML document.
class XmlTwxArchive {
public:
    virtual ~XmlTwxArchive() = default;
    // The document, or null when there is none; owned by the archive.
    virtual TiXmlDocument* getDocument() = 0;
};

// Resources in the folder of path (a folder, or the file of the main
// document), loaded on demand.
class FileTwxArchive : public XmlTwxArchive, public TwxArchive {
public:
    explicit FileTwxArchive(const toolkit::String& path);
    ~FileTwxArchive() override;

    bool isOpen() const override;
    TwxCollection<toolkit::String>* saveResources(TwxStore& store, const toolkit::String& folder) override;
    TwxArchive* clone() const override;
    // Loaded from path on first use.
    TiXmlDocument* getDocument() override;
    // The writing half of saveResources, without a store: every resource
    // but the one named skippedName written below folder; a new list of
    // error texts.
    TwxCollection<toolkit::String>* writeResources(const toolkit::String& folder, const toolkit::String& skippedName);
    const toolkit::String& path() const { return path_; }

protected:
    // Only relative names below folder() are looked up (see above); a
    // refused or missing name gives null with a warning in the log.
    TwxResource* doGetResource(const toolkit::String& name) override;
    bool sourceHasResource(const toolkit::String& name) const override;
    // The folder part of path with its final "/"; "./" when path has none.
    toolkit::String folder() const;

    toolkit::String path_;
    std::unique_ptr<TiXmlDocument> document_;
};

// A .twz package: its main document (a .twx named like the package, else
// the first .twx, else the first .kml, passing over damaged ones within
// kMaxStoreSearchSize bytes read in all) and every other entry as a
// resource.
//
// Only the main document is read when the package opens (kept as stored,
// checked for its depth, parsed into a tree only when getDocument is first
// asked: the store's reader parses the stored bytes itself); every other entry
// becomes a ZipTwxResource that decompresses its bytes on first use,
// through a zip reader the archive's resources share (so a resource handed
// back by removeResource, or kept after the archive is deleted, still
// reads; the package file stays mapped while any of them lives, and reads
// as it was even when the file is removed). The package is held to the zip reader's bounds
// (toolkit/zip/ZipBounds.h), checked against its directory on opening: too
// many entries, too many bytes in all, an entry too large or expanding too
// much, or a name too long or too deep refuse the whole package, and
// nothing is read; so does a main document larger than kMaxStoreSize, and
// damaged candidates that, with the next, pass kMaxStoreSearchSize. An entry whose
// directory record cannot be read is left out; one found damaged only when
// its resource is read is a missing resource then (no bytes, logged).
class ZipTwxArchive : public FileTwxArchive {
public:
    // Bytes a package's main document may hold uncompressed. Reading a
    // store takes about twice its size in memory and seconds per ten
    // megabytes; a store of thousands of markups holds a few megabytes.
    // A larger one refuses the package (refusal(): kEntryTooLarge) before
    // its document is read.
    static constexpr uint64_t kMaxStoreSize = uint64_t(32) << 20;
    // Bytes the search for the main document reads in all: every candidate
    // read whole, those found damaged (passed over) and the one taken. A
    // candidate that would take the search past it refuses the package
    // (refusal(): kTotalTooLarge) unread, so that thousands of damaged
    // candidates cost no more than one store of the largest size.
    static constexpr uint64_t kMaxStoreSearchSize = kMaxStoreSize;
    // How an entry ranks as the main document of the package at
    // packagePath: 0 for a .twx named like the package, 1 for another
    // .twx, 2 for a .kml, kNoDocumentRank for any other entry (a folder).
    static constexpr int kNoDocumentRank = 3;
    static int documentRank(const toolkit::String& entryName, const toolkit::String& packagePath);
    // The refusal of a main document of size bytes (entry index of the
    // package) past kMaxStoreSize, naming the size and the bound; empty
    // when it is within it.
    static toolkit::ZipRefusal storeSizeRefusal(const toolkit::String& packagePath, uint32_t index,
                                                const toolkit::String& entryName, uint64_t size);
    // The refusal of a candidate of size bytes (entry index of the
    // package) that would take the search for the main document past
    // kMaxStoreSearchSize, after searched bytes of candidates found
    // damaged; empty when it stays within it.
    static toolkit::ZipRefusal storeSearchRefusal(const toolkit::String& packagePath, uint32_t index,
                                                  const toolkit::String& entryName, uint64_t searched, uint64_t size);

    explicit ZipTwxArchive(const toolkit::String& packagePath);
    ~ZipTwxArchive() override;

    bool isOpen() const override { return ok_; }
    // A package writes nothing: a new empty list.
    TwxCollection<toolkit::String>* saveResources(TwxStore& store, const toolkit::String& folder) override;
    TwxArchive* clone() const override;
    // The main document, parsed from documentEntry on first call (readers
    // that take the entry's bytes never need the tree); null when the
    // package has none.
    TiXmlDocument* getDocument() override;
    // The main document's entry as the package stores it, read when the
    // package was opened and kept, so that nothing needs to open the
    // package again for it; null when there is none. The archive owns it.
    const toolkit::ZipEntry* documentEntry() const { return documentEntry_.get(); }
    const toolkit::String& zipPath() const { return zipPath_; }
    // Empty unless opening failed ("File not found", "The application
    // could not open the archive file", the refusal's text) or the main
    // document nests its elements too deep (its name, then
    // xmlTooDeepMessage()).
    const toolkit::String& message() const { return message_; }
    // Why the package was refused by a bound, naming it, the entry and the
    // cause; empty (false) otherwise. A refused package is not open.
    const toolkit::ZipRefusal& refusal() const { return refusal_; }

protected:
    // A package's resources are its entries: nothing outside it is read
    // (its main document's folder means nothing on disk).
    TwxResource* doGetResource(const toolkit::String& name) override;
    bool sourceHasResource(const toolkit::String& name) const override;

private:
    // Takes entry as the main document: its name, its folder as the base
    // location, its bytes, and the refusal of a text nested too deep.
    void takeMainDocument(std::unique_ptr<toolkit::ZipEntry> entry);

    toolkit::String zipPath_;
    std::unique_ptr<toolkit::ZipEntry> documentEntry_;
    toolkit::String message_;
    toolkit::ZipRefusal refusal_;
    bool ok_ = true;
};

} // namespace vantorel::twx
