#pragma once
// Optional content: the groups of a document, contexts holding their on/off
// states, and the visibility of objects that name a group or a membership
// dictionary. Changing a context never changes the document.

#include "host/Cos.h"
#include "host/Handle.h"
#include "host/PDDoc.h"

#include <string>
#include <vector>

namespace host {

using PDOCContext = Handle<struct PDOCContextTag>;

// A group dictionary listed in the document's /OCProperties /OCGs; the null
// handle is invalid.
using PDOCG = Handle<struct PDOCGTag, NullTest::Omitted>;

// A membership dictionary (/Type /OCMD) of the document; the null handle
// is invalid.
using PDOCMD = Handle<struct PDOCMDTag, NullTest::Omitted>;

bool pdDocHasOptionalContent(PDDoc doc);
// The default configuration (/OCProperties /D) and its /Order array; the
// null object when absent.
CosObj pdDocOCConfig(PDDoc doc);
CosObj pdDocOCOrder(PDDoc doc);

std::vector<PDOCG> pdDocOCGs(PDDoc doc);
PDOCG pdOCGFromCosObj(PDDoc doc, CosObj obj);  // invalid unless listed
bool pdOCGIsValid(PDOCG group);
CosObj pdOCGCosObj(PDOCG group);
std::string pdOCGName(PDOCG group);  // UTF-8

PDOCMD pdOCMDFromCosObj(PDDoc doc, CosObj obj);  // invalid unless one
bool pdOCMDIsValid(PDOCMD md);
CosObj pdOCMDCosObj(PDOCMD md);

// The document's own context, made on first use and kept with the document.
PDOCContext pdDocOCContext(PDDoc doc);
// A new context in the default configuration's states; freed by the caller
// (or with the document).
PDOCContext pdOCContextNew(PDDoc doc);
// Null is ignored and the document's own context is kept. A freed context's
// handle raises errors::BadParameter afterwards.
void pdOCContextFree(PDOCContext context);

bool pdOCGGetState(PDOCG group, PDOCContext context);
void pdOCGSetState(PDOCG group, PDOCContext context, bool on);
// Whether content marked with the object is shown: the null object always;
// a group by its state; a membership dictionary by its /VE expression or its
// /P policy over /OCGs (AnyOn when absent). Unknown objects are shown.
bool pdOCContextIsVisible(PDOCContext context, CosObj ocObject);

} // namespace host
