// Extended data of the TWX reader: free properties, revisions, schema data,
// links and web links of the store and of markups.

#include "twx/TwxException.h"
#include "twx/TwxXmlConverter.h"

namespace vantorel::twx {

using toolkit::String;

void TwxXmlConverter::readExtendedData(const TiXmlElement&, TwxStore&, TwxDataContainer&) {
    throw TwxException("readExtendedData: not built yet");
}

TwxSchemaData* TwxXmlConverter::initSchemaData(const TiXmlElement&, TwxDataContainer&) {
    throw TwxException("initSchemaData: not built yet");
}

TwxAttachment* TwxXmlConverter::readLink(const TiXmlElement&, TwxStore&, TwxAttachmentCollection&,
                                         TwxDataContainer*) {
    throw TwxException("readLink: not built yet");
}

TwxAttachment* TwxXmlConverter::constructLink(TwxStore&, const String&, const TiXmlElement&, TwxDataContainer*) {
    throw TwxException("constructLink: not built yet");
}

void TwxXmlConverter::loadFormData(TwxAttachment&, TwxStore&, TwxDataContainer&) {
    throw TwxException("loadFormData: not built yet");
}

void TwxXmlConverter::readDescriptionLinks(Twixie&, TwxStore&) {
    throw TwxException("readDescriptionLinks: not built yet");
}

} // namespace vantorel::twx
