#pragma once
// Name trees of a document (/Names in the catalog) and the file attachments
// they hold (Filespec dictionaries with embedded files).

#include "host/Cos.h"
#include "host/Handle.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <string>

namespace host {

// The tree's root dictionary; the null handle is the invalid tree.
using PDNameTree = Handle<struct PDNameTreeTag, NullTest::Omitted>;

// The catalog's /Names entry of that name ("EmbeddedFiles", "Dests", ...).
PDNameTree pdDocNameTree(PDDoc doc, Atom treeName);
bool pdNameTreeIsValid(PDNameTree tree);
CosObj pdNameTreeRoot(PDNameTree tree);
// The value under a key (string bytes), searching leaves and kids; the null
// object when absent. Trees deeper than 64 levels or with cycles end early.
CosObj pdNameTreeLookup(PDNameTree tree, const std::string& key);

// A Filespec dictionary; the null handle is invalid.
using PDFileSpec = Handle<struct PDFileSpecTag, NullTest::Omitted>;

PDFileSpec pdFileSpecFromCosObj(CosObj obj);  // invalid unless a dictionary
CosObj pdFileSpecCosObj(PDFileSpec spec);
bool pdFileSpecIsValid(PDFileSpec spec);
// The file name: /UF, else /F, as UTF-8.
std::string pdFileSpecFileName(PDFileSpec spec);
bool pdFileSpecHasEmbeddedFile(PDFileSpec spec);
// The embedded file's size (its /Params /Size, else the decoded length) and
// dates (invalid when absent). All raise errors::NoEmbeddedFile without one.
std::int64_t pdFileSpecSize(PDFileSpec spec);
PDDate pdFileSpecModDate(PDFileSpec spec);
PDDate pdFileSpecCreationDate(PDFileSpec spec);
// Writes the decoded embedded data at the file's position.
void pdFileSpecWriteData(PDFileSpec spec, File out);
// Replaces the embedded data (kept compressed) by the bytes of the source up
// to its end, and its size and modification date; a Filespec without one
// gets an embedded file. The source stays the caller's: read to its end
// before the call returns, never closed (see host/Stream.h).
void pdFileSpecReplaceData(PDFileSpec spec, ReadStream source);

} // namespace host
