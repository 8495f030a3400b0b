#pragma once
// The handles of the viewer layer: a document view and its page view. The
// views code makes and ends them; tools, page-view procedures, selections and
// notifications only pass them along.

#include "host/Handle.h"

namespace host {

using AVDoc = Handle<struct AVDocTag>;            // a document view
using AVPageView = Handle<struct AVPageViewTag>;  // the page view of a document view

} // namespace host
