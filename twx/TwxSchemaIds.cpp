#include "twx/TwxSchemaIds.h"

#include <cstring>
#include <initializer_list>

namespace vantorel::twx {

using toolkit::String;

namespace schema_ids {

namespace {

// Whether the reference's id is one of ids; the id is compared where it
// stands in the reference, without making a text of it.
bool namesOneOf(const String& reference, std::initializer_list<const char*> ids) {
    const char* hash = std::strchr(reference.c_str(), '#');
    const char first = hash ? hash[1] : reference.c_str()[0];
    for (const char* candidate : ids) {
        // Most references asked about are a form's, whose id differs from
        // the first character on: they are told apart without comparing.
        if (first != candidate[0])
            continue;
        if (hash ? std::strcmp(hash + 1, candidate) == 0 : reference == candidate)
            return true;
    }
    return false;
}

} // namespace

bool isTwixieSchemaId(const String& schemaRef) {
    return namesOneOf(schemaRef, {kTwixie, "twx/twixie/1.0", "twx/twixie/1.1"});
}

bool isStoreSchemaId(const String& schemaRef) {
    return namesOneOf(schemaRef, {kStore, "twx/store/1.0", "twx/store/1.1"});
}

} // namespace schema_ids

} // namespace vantorel::twx
