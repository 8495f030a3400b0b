// KML documents from other geographic viewers and tools: the bytes are read
// as a KML document held in memory into a fresh store. A bad document may
// end the read with the converter's or the XML readers' exceptions;
// anything else (a crash, a sanitizer report, a leak) is a fault.
#include "fuzz/FuzzTarget.h"
#include "toolkit/xml/XmlException.h"
#include "twx/TwxException.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <cstring>
#include <exception>

using namespace vantorel::twx;

VANTOREL_FUZZ_TARGET(TwxKmlDocument) {
    // The resource takes bytes allocated with new[].
    auto* bytes = new unsigned char[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(bytes, data, size);
    TwxResource resource("input.kml", "", bytes, uint32_t(size));
    TwxStore store;
    TwxKmlConverter converter;
    try {
        converter.importResource(resource, store);
    } catch (const TwxException&) {
    } catch (const vantorel::toolkit::XmlException&) {
    } catch (const std::exception&) {
    }
    return 0;
}
