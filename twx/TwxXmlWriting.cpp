// The TWX converter's writing side: the document, folders, markups and the
// element builders the KML converter shares.

#include "twx/TwxException.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

namespace vantorel::twx {

bool TwxXmlConverter::exportStore(TwxExporter::Opts&, TwxStore&) {
    throw TwxException("exportStore: not built yet");
}

bool TwxXmlConverter::canExport(TwxExporter::Opts&) {
    return false;
}

TwxResource* TwxXmlConverter::exportToResource(TwxStore&) {
    throw TwxException("exportToResource: not built yet");
}

bool TwxXmlConverter::writeDocument(TwxStore&, toolkit::XmlWriter&) {
    throw TwxException("writeDocument: not built yet");
}

bool TwxXmlConverter::writeFolder(const TwixieCollection&, toolkit::XmlWriter&) {
    throw TwxException("writeFolder: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::placemarkElement(const Twixie&) {
    throw TwxException("placemarkElement: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::geometryElement(const TwxGeometry&) {
    throw TwxException("geometryElement: not built yet");
}

TwxStore* TwxXmlConverter::selectForExport(TwxExporter::Opts&, TwxStore&) {
    throw TwxException("selectForExport: not built yet");
}

void TwxXmlConverter::dumpResources(TwxStore&, TwxExporter::Opts&) {
    throw TwxException("dumpResources: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::schemaElement(const TwxSchema&, bool) {
    throw TwxException("schemaElement: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::coordSysElement(const TwxCoordSys&) {
    throw TwxException("coordSysElement: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::styleElement(const TwxStyle&, double) {
    throw TwxException("styleElement: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::extendedDataElement(const TwxDataContainer&) {
    throw TwxException("extendedDataElement: not built yet");
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::linkElement(const TwxAttachment&, const TwxStore&) {
    throw TwxException("linkElement: not built yet");
}

void TwxXmlConverter::writeElement(toolkit::XmlWriter&, const TiXmlElement&) {
    throw TwxException("writeElement: not built yet");
}

} // namespace vantorel::twx
