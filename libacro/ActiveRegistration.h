#pragma once
// The georegistration in progress, as the shell sees it: the document and
// page being registered and the registration object, which the
// georegistration tools make and which releases itself. The shell releases
// it when a document closes. User-interface thread only; not locked.

#include "host/PDDoc.h"

namespace vantorel::libacro {

// A registration object of the georegistration tools.
class Georegistration {
public:
    virtual ~Georegistration() = default;
    // Frees the object and whatever it holds; the caller forgets it.
    virtual void release() = 0;
};

struct ActiveRegistration {
    host::PDDoc document;
    host::PDPage page;
    Georegistration* registration = nullptr;  // released through release()
};

// The process-wide record; empty until a registration starts.
ActiveRegistration& activeRegistration();

// When the registration in progress has a page: forgets its page and
// document, releases its object (when there is one) and forgets it.
// Otherwise nothing.
void releaseActiveRegistration();

} // namespace vantorel::libacro
