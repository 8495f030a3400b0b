#pragma once
// The HYX encoding's two-letter codes of projection names.

#include "toolkit/String.h"

namespace vantorel::geokit {

using toolkit::String;

class HyxProjectionCodes {
public:
    // The code of a projection name (case ignored), or "" when the HYX
    // encoding cannot name that projection.
    static String codeOf(const String& projectionName);
    static bool hasCode(const String& projectionName) { return !codeOf(projectionName).isEmpty(); }
};

} // namespace vantorel::geokit
