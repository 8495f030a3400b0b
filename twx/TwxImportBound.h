#pragma once
// What one import of a store document (TWX or KML, read from a file or out
// of a package) may expand to in all. A placemark whose geometry is a
// MultiGeometry becomes a markup per part, each carrying the placemark's
// texts and values; the reader shares them among its markups, but each
// markup placed on a page, written or sent on holds a copy of its own. So a
// document of a few hundred kilobytes could ask for a million markups or
// gigabytes of texts. An import is held to kMaxMarkups markups and
// kMaxTextBytes bytes of their texts in all, and refused past either before
// anything is read into a store.
//
// The expansion is measured from the document itself with the pull reader,
// no tree being built: the root must be a store's (isStoreRoot), and
// element names are compared as the store readers compare them (without
// the prefix the root binds). Each Placemark element, at any depth, counts
// the markups the reader may make of it: one, or for a placemark whose
// geometry is a MultiGeometry one per single geometry among its parts,
// within the bounds below on parts and nesting (at least one). Its texts
// (texts and CDATA sections; blank ones aside) count once per markup, but
// those inside its geometry once. A placemark the reader would skip counts
// all the same: the measure is never below what the reader makes.
//
// Every import of a store document measures it the same way: the package
// check (TwxTwzConverter::checkPackage, which the announcement of a received
// package shares), the direct import of a TWX or KML file, and the summary
// of a bare store document; so they refuse the same documents with the same
// words. A document broken before its end is measured up to the break: its
// reading reports the break. The shapefile import, whose multipoint and
// multipatch records make a markup per point or patch, holds its markups to
// the same bounds (measured from the shapefile's index).
//
// Threads: no state; any thread. Throws nothing but std::bad_alloc.

#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantorel::toolkit {
class XmlReader;
}

namespace vantorel::twx {

struct TwxImportBound {
    // Markups one import may make. Far more than a page shows (an import
    // places at most 8000, asking first); a store of this many takes about
    // a hundred megabytes while it is read.
    static constexpr uint64_t kMaxMarkups = 100000;
    // Bytes of texts the markups of one import may hold in all, counted as
    // each markup holds its own: twice what a package's store document may
    // hold (ZipTwxArchive::kMaxStoreSize), so that a store within that bound
    // whose texts are not repeated always fits.
    static constexpr uint64_t kMaxTextBytes = uint64_t(64) << 20;
    // One MultiGeometry: elements nested deeper than this (the placemark's
    // own counting 1) are left out whole, and the parts beyond this many
    // are left out unread, against files that nest them without end or
    // hold a part for every few bytes.
    static constexpr int kMaxMultiGeometryDepth = 8;
    static constexpr size_t kMaxMultiGeometryParts = 1000;
};

struct TwxExpansion {
    uint64_t markups = 0;
    uint64_t textBytes = 0;
};

// The expansion of the document the reader is about to read (standing
// before its root).
TwxExpansion measureExpansion(toolkit::XmlReader& reader);
// The expansion of a document's bytes, repaired first as the store readers
// repair them (toolkit::repairedXmlText); name names it in the reader's
// messages.
TwxExpansion measureExpansion(std::string_view bytes, const toolkit::String& name);

// Why the file named documentName (a store document, a shapefile) may not
// be imported, naming the bound it passes; empty when it stays within both.
toolkit::String expansionRefusal(const TwxExpansion& expansion, const toolkit::String& documentName);

} // namespace vantorel::twx
