#include "toolkit/TypedMap.h"

namespace vantorel::toolkit {

// djb2 over the ASCII-lower-cased bytes.
uint32_t NoCaseStringKey::hash(const String& key) {
    uint32_t hash = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key.c_str()); *p; ++p) {
        unsigned char c = *p >= 'A' && *p <= 'Z' ? *p + ('a' - 'A') : *p;
        hash = hash * 33 + c;
    }
    return hash;
}

} // namespace vantorel::toolkit
