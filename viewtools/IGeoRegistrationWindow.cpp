/*
 * Keeps one process-wide factory for registration windows, which callers install, replace or
 * clear, and makes windows through it, giving null while it is empty.
 */
#include "viewtools/IGeoRegistrationWindow.h"

#include <utility>

namespace vantorel::viewtools {

namespace {

// Built on first use, so a factory can be installed even during static initialisation.
GeoRegistrationWindowFactory& installedRegistrationFactory() {
    static GeoRegistrationWindowFactory factory;
    return factory;
}

} // namespace

void setGeoRegistrationWindowFactory(GeoRegistrationWindowFactory factory) {
    installedRegistrationFactory() = std::move(factory);
}

void clearGeoRegistrationWindowFactory() { installedRegistrationFactory() = nullptr; }

bool hasGeoRegistrationWindowFactory() { return bool(installedRegistrationFactory()); }

IGeoRegistrationWindow* createGeoRegistrationWindow(wxWindow* parent) {
    const GeoRegistrationWindowFactory& factory = installedRegistrationFactory();
    return factory ? factory(parent) : nullptr;
}

} // namespace vantorel::viewtools
