#pragma once
// The scripts and marker models installed into documents with 3-D
// annotations, so that the 3-D viewer can measure and locate points of a
// georeferenced scene:
// - the OnInstantiate script of a 3-D annotation ("AnnotEvent.js" behind the
//   map frame identifier and the translated menu labels);
// - the document-level script "KVX3D_DOC_JS" ("DocumentLevelScripts.js") in
//   the catalog's JavaScript name tree;
// - the marker models of the install folder's "Models" folder in the name
//   tree under the 3-D stream's "Resources".
//
// Script files live in the product's install folder (toolkit ProductInfo)
// and begin with their check code (pdfgeo/ScriptCheckCode.h); a file that
// is missing or whose code does not match installs nothing.
//
// The marker models join a document's own "Resources" name tree and leave it
// again without touching its own entries: the resources dictionary records
// under "PXRW:Info" the model streams added ("MarkerModels") and whether
// this system made the dictionary ("MadeResources"), so that removal still finds
// exactly them after the document was saved and opened again.
//
// Every operation changes the document through the host and so sets its
// needs-save flag; callers that must leave a document as clean as they
// found it restore the flag themselves. The installing and removing
// operations stop quietly at a host error (what was done until then stays);
// hasThreeDAnnotation passes host errors on. Host user-interface thread only.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

namespace vantorel::acrokit {

// The document-level script's entry name in the JavaScript name tree.
inline constexpr const char* kDocScriptName = "KVX3D_DOC_JS";

// The script of the install folder's file: the text behind its check code,
// or the empty text when the file is missing, shorter than the code or its
// code does not match.
toolkit::String loadScriptFile(const toolkit::String& fileName);

// Appends "var <variable> = String.fromCharCode(<units>);" and a line feed,
// the units being the UTF-16 code units of the label in decimal. The label's
// UTF-8 is decoded fully: characters above U+FFFF give surrogate pairs, each
// ill-formed spot (a stray continuation byte, a sequence cut short, also at
// the end) gives one U+FFFD.
void appendLabelVariable(toolkit::String& script, const toolkit::String& label, const char* variable);

// Installs the OnInstantiate script into the 3-D annotation's 3-D stream,
// the annotation's own earlier script appended after it. Gives the
// annotation's "PXRW:Info" record an "MF" identifier when it has none.
// Returns a copy (a new indirect stream of the same document) of the earlier
// OnInstantiate stream, or the null object when there was none.
host::CosObj install3dAnnotScripts(host::PDDoc doc, host::CosObj annot);

// Adds the document-level script entry to the JavaScript name tree of a
// document that holds a 3-D annotation, once per call, in key order among
// the tree's entries (after entries of the same name).
void addDoc3dScript(host::PDDoc doc);
// Removes the first document-level script entry again.
void removeDoc3dScript(host::PDDoc doc);

// Adds the marker models to every 3-D annotation's 3-D stream resources
// (once: a stream whose resources already record them is left alone).
void add3dMarkerModels(host::PDDoc doc);
// Removes exactly the recorded models, and the resources dictionary when
// this system made it and nothing else was put into it.
void remove3dMarkerModels(host::PDDoc doc);

// True when some annotation of the document has the subtype 3D (compared
// upper-cased). Host errors pass through.
bool hasThreeDAnnotation(host::PDDoc doc);

} // namespace vantorel::acrokit
