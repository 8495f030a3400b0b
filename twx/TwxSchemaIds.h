#pragma once
// The ids of the built-in record types.

#include "toolkit/String.h"

namespace vantorel::twx::schema_ids {

inline const char* const kTwixie = "twx/twixie/1.2";
inline const char* const kStore = "twx/store/1.2";
inline const char* const kAuthor = "twx/author/1.0";
inline const char* const kGpx = "twx/gpx/1.0";

// The reference names a markup schema: "twx/twixie/1.2", "1.0" or "1.1".
bool isTwixieSchemaId(const toolkit::String& schemaRef);
// The reference names a store schema: "twx/store/1.2", "1.0" or "1.1".
bool isStoreSchemaId(const toolkit::String& schemaRef);

} // namespace vantorel::twx::schema_ids
