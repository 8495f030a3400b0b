#pragma once
// The body of the fuzz targets of the markup store's document readers: the
// input is read as a document held in memory (a resource named name) into
// a fresh store by a new converter of the given class. A bad document may
// end the read with the converter's or the XML readers' exceptions;
// anything else (a crash, a sanitizer report, a leak) is a fault.

#include "toolkit/xml/XmlException.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>

namespace vantorel::fuzz {

template <class Converter>
void readStoreDocument(const uint8_t* data, size_t size, const char* name) {
    // The resource takes bytes allocated with new[].
    auto* bytes = new unsigned char[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(bytes, data, size);
    twx::TwxResource resource(name, "", bytes, uint32_t(size));
    twx::TwxStore store;
    Converter converter;
    try {
        converter.importResource(resource, store);
    } catch (const twx::TwxException&) {
    } catch (const toolkit::XmlException&) {
    } catch (const std::exception&) {
    }
}

} // namespace vantorel::fuzz
