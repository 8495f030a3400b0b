#pragma once
// The preferences the editor's Geometry page reads, set for one test and
// put back after it: the first mini display's system, the longitude-first
// order (a registry setting, written into a registry folder of the test's
// own), the angle notation and the length and area units.

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/String.h"

namespace markuptools_test {

class GeometryPreferences {
public:
    // Keeps the current values, then shows decimal degrees longitude first
    // in WGS 84, lengths in metres and areas in square metres.
    GeometryPreferences();
    ~GeometryPreferences();
    GeometryPreferences(const GeometryPreferences&) = delete;
    GeometryPreferences& operator=(const GeometryPreferences&) = delete;

    // The first mini display's system text and the order of its angles.
    void setDisplay(const char* system, bool longitudeFirst = true);

private:
    vantorel::testing::TempFolder folder_{"editor-geometry"};
    vantorel::testing::ScopedEnv env_;
    vantorel::toolkit::String mini1_;
    int displayFormat_ = 0;
    int measureUnits_ = 0;
    int areaUnits_ = 0;
    bool longitudeFirst_ = false;
};

} // namespace markuptools_test
