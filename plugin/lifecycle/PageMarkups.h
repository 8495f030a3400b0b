#pragma once
// The product's markup annotations on a page, as the exported table's
// selector 19 and the service slot pageHasMarkupAnnots ask for them.
//
// Thread: the host's user-interface thread only. Host errors raised by a
// damaged page pass to the caller.

#include "host/PDDoc.h"

namespace vantorel::plugin {

// Whether the page carries a markup annotation of the product: an
// annotation dictionary with "PXRW:RovUder", "RovUder", "PXRW" or "TWX", or
// whose "PXRW:Info" record holds "TWX". False for a null page.
bool pageHasMarkupAnnots(host::PDPage page);

} // namespace vantorel::plugin
