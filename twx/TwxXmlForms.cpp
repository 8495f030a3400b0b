// Forms of the TWX reader: form data documents and XDP forms read into the
// store's schemas.

#include "twx/TwxException.h"
#include "twx/TwxXmlConverter.h"

namespace vantorel::twx {

TwxSchema* TwxXmlConverter::readForm(TwxStore&, const TiXmlElement&) {
    throw TwxException("readForm: not built yet");
}

} // namespace vantorel::twx
