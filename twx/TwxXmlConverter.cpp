// The TWX converter's reading walk.

#include "twx/TwxXmlConverter.h"

#include "toolkit/xml/XmlReader.h"
#include "twx/TwxException.h"
#include "twx/TwxStore.h"

namespace vantorel::twx {

using toolkit::String;

TwxXmlConverter::TwxXmlConverter() = default;
TwxXmlConverter::~TwxXmlConverter() = default;

String TwxXmlConverter::getDescription() const {
    return String("TwxXmlConverter");
}

String TwxXmlConverter::getFormatName() const {
    return kTwxFormatName;
}

bool TwxXmlConverter::importStore(Opts&, TwxStore&) {
    throw TwxException("importStore: not built yet");
}

bool TwxXmlConverter::canImport(Opts&) {
    return false;
}

bool TwxXmlConverter::importResource(TwxResource&, TwxStore&) {
    throw TwxException("importResource: not built yet");
}

bool TwxXmlConverter::readHeader(TwxStore&, toolkit::XmlReader&) {
    return false;
}

bool TwxXmlConverter::readDocumentChild(TwxStore&, const TiXmlElement&) {
    return true;
}

bool TwxXmlConverter::readFolderChild(TwxStore&, FolderSlot&, const TiXmlElement&) {
    return true;
}

bool TwxXmlConverter::readStore(toolkit::XmlReader&, TwxStore&) {
    return false;
}

bool TwxXmlConverter::readFolder(toolkit::XmlReader&, TwxStore&) {
    return false;
}

void TwxXmlConverter::finishDocument(TwxStore&) {}

bool TwxXmlConverter::readDocument(const String&, TwxStore&) {
    return false;
}

TwixieCollection& TwxXmlConverter::folderOf(TwxStore& store, FolderSlot& slot) {
    (void)store;
    if (!slot.folder)
        throw TwxException("folderOf: not built yet");
    return *slot.folder;
}

void ensureStoreTimestamp(TwxStore&) {}

} // namespace vantorel::twx
