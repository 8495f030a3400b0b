#include "toolkit/xml/XmlDepth.h"

namespace vantorel::toolkit {

std::string xmlTooDeepMessage() {
    return "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
}

} // namespace vantorel::toolkit
