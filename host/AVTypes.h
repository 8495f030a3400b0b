#pragma once
// The handles of the viewer's views, declared apart from the calls on them so
// that the notifications can carry them.

#include "host/Handle.h"

namespace host {

using AVDoc = Handle<struct AVDocTag>;            // a document view
using AVPageView = Handle<struct AVPageViewTag>;  // the page view of a document view

} // namespace host
