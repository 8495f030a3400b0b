#include "twx/TwxSchemaIds.h"

#include "twx/TwxSchema.h"

#include <initializer_list>

namespace vantorel::twx {

using toolkit::String;

namespace schema_ids {

namespace {

bool isOneOf(const String& id, std::initializer_list<const char*> ids) {
    for (const char* candidate : ids) {
        if (id == candidate)
            return true;
    }
    return false;
}

} // namespace

bool isTwixieSchemaId(const String& schemaRef) {
    return isOneOf(schemaIdOf(schemaRef), {kTwixie, "twx/twixie/1.0", "twx/twixie/1.1"});
}

bool isStoreSchemaId(const String& schemaRef) {
    return isOneOf(schemaIdOf(schemaRef), {kStore, "twx/store/1.0", "twx/store/1.1"});
}

} // namespace schema_ids

} // namespace vantorel::twx
