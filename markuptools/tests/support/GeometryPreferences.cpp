/*
 * Borrows the process-wide UserPreferences for the life of one object: the constructor saves the
 * current values and sets fixed ones, and the destructor writes the saved ones back. Since the
 * instance is shared, overlapping objects must end in reverse order of their creation.
 */
#include "markuptools/tests/support/GeometryPreferences.h"

#include "plugin/UserPreferences.h"

namespace markuptools_test {

using vantorel::plugin::UserPreferences;

GeometryPreferences::GeometryPreferences() {
    // Comes before the longitude-first setting is read or written, so that both happen in the
    // test's registry folder.
    env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
    UserPreferences& preferences = UserPreferences::instance();
    mini1_ = preferences.mini1ProjectionWkt;
    displayFormat_ = preferences.displayFormat;
    measureUnits_ = preferences.measureUnits;
    areaUnits_ = preferences.areaUnits;
    longitudeFirst_ = UserPreferences::geographicDisplayOrderXY().value();
    preferences.displayFormat = 0; // "DDD.DDDDD"
    preferences.measureUnits = 3;
    preferences.areaUnits = 0;
    setDisplay("EPSG:4326");
}

// The members are destroyed after this body, so the last registry write still happens while env_
// and folder_ exist. Changes made through setDisplay are undone too.
GeometryPreferences::~GeometryPreferences() {
    UserPreferences& preferences = UserPreferences::instance();
    preferences.mini1ProjectionWkt = mini1_;
    preferences.displayFormat = displayFormat_;
    preferences.measureUnits = measureUnits_;
    preferences.areaUnits = areaUnits_;
    preferences.setRegistryBool(UserPreferences::geographicDisplayOrderXY(), longitudeFirst_);
}

void GeometryPreferences::setDisplay(const char* system, bool longitudeFirst) {
    UserPreferences& preferences = UserPreferences::instance();
    preferences.mini1ProjectionWkt = system;
    preferences.setRegistryBool(UserPreferences::geographicDisplayOrderXY(), longitudeFirst);
}

} // namespace markuptools_test
