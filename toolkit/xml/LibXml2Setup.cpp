#include "toolkit/xml/LibXml2Setup.h"

#include <libxml/parser.h>

namespace vantorel::toolkit::xmlsetup {

void ensureInitialised() {
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
}

} // namespace vantorel::toolkit::xmlsetup
