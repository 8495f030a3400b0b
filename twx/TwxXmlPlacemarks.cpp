// Markups, geometry, views, styles and coordinate systems of the TWX reader.

#include "twx/Twixie.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlConverter.h"

namespace vantorel::twx {

using toolkit::String;

std::unique_ptr<TwxStyle> TwxXmlConverter::readStyle(const TiXmlElement&) {
    return nullptr;
}

String TwxXmlConverter::styleRefOf(const TiXmlElement&) {
    return String();
}

TwxStyle* TwxXmlConverter::findReferencedStyle(TwxStore&, const TiXmlElement&) {
    return nullptr;
}

void TwxXmlConverter::readPlacemark(TwxStore&, FolderSlot&, const TiXmlElement&) {}

std::unique_ptr<Twixie> TwxXmlConverter::readTwixie(TwxStore&, const TiXmlElement&) {
    return nullptr;
}

std::unique_ptr<TwxGeometry> TwxXmlConverter::readGeometry(const TiXmlElement&) {
    return nullptr;
}

void TwxXmlConverter::readViews(TwxStore&, FolderSlot&, const TiXmlElement&) {}

} // namespace vantorel::twx
