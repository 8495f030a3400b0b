#pragma once
// The 3-D part of a geo document's setup and teardown: the measuring and
// marker scripts put into the 3-D annotations that name one of the
// document's map frames, the document-level script and the marker models,
// and the process-wide map of the annotations' own scripts that the
// teardown puts back.
//
// Every operation leaves the PD document's needs-save flag as it found it:
// this bookkeeping alone never asks the user to save.
//
// annotScriptMap keys are Cos objects, which are valid only while their
// document is open: dropAnnotScripts removes a document's entries when it
// leaves the cache (the scripts are back in place by then), so no entry of a
// closed document is ever compared or handed out.
//
// Thread: the host's user-interface thread only; nothing is locked. Host
// errors raised while a page or annotation is read pass to the caller.

#include "host/Cos.h"
#include "host/PDDoc.h"

#include <map>

namespace vantorel::acrokit {
class PdflGeoDoc;
}

namespace plotwise::notification {

// The host's order of two Cos objects.
struct CosObjLess {
    bool operator()(host::CosObj a, host::CosObj b) const { return host::cosCompare(a, b) < 0; }
};
// 3-D annotation -> the "OnInstantiate" value its 3-D stream held before the
// scripts were installed.
using AnnotScriptMap = std::map<host::CosObj, host::CosObj, CosObjLess>;

// The process-wide map, empty at start.
AnnotScriptMap& annotScriptMap();
// Removes the entries whose annotation belongs to the document.
void dropAnnotScripts(host::PDDoc doc);

// The annotation's "PXRW:Info" record holds "MF", and that value, read as
// an identifier, names a map frame of the geo document's page at the index.
bool annotNamesMapframe(vantorel::acrokit::PdflGeoDoc* geoDoc, int pageIndex, host::PDAnnot annot);
// Some "3D" annotation of the document names one of its map frames.
bool has3dMapframeAnnot(vantorel::acrokit::PdflGeoDoc* geoDoc);

// Installs the annotation scripts into every 3-D annotation that names a map
// frame and remembers each annotation's earlier script in annotScriptMap.
void installDoc3dScripts(vantorel::acrokit::PdflGeoDoc* geoDoc);
// Puts the remembered scripts back (removes "OnInstantiate" from streams
// with none remembered).
void removeDoc3dAnnotScripts(vantorel::acrokit::PdflGeoDoc* geoDoc);

// The host's will-open notification: the document is cached (so that the
// setup has run), then a document with a 3-D annotation naming a map frame
// gets the marker models and the document-level script.
void onWillOpen(host::PDDoc doc);

// Remembers whether the document's needs-save flag was clear and clears it
// again on destruction when it was.
class NeedsSaveKeeper {
public:
    explicit NeedsSaveKeeper(host::PDDoc doc);
    ~NeedsSaveKeeper();
    NeedsSaveKeeper(const NeedsSaveKeeper&) = delete;
    NeedsSaveKeeper& operator=(const NeedsSaveKeeper&) = delete;

private:
    host::PDDoc doc_;
    bool wasClear_;
};

} // namespace plotwise::notification
