#include "geokit/GeoDocProvider.h"

#include "geokit/GeoDocOpts.h"

#include <string>

namespace vantorel::geokit {

namespace {

// The text after the last '.' of the path's file name; empty without one.
std::string extensionOf(const std::string& path) {
    // Paths from Windows files may still separate folders with backslashes.
    const size_t separator = path.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return path.substr(dot + 1);
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The registry and a mark left when it is destroyed at exit: providers that
// are static objects remove their entries at exit too, possibly after the
// registry has gone.
bool registryDestroyed = false;

struct RegistryHolder {
    GeoDocProviderRegistry providers{1.0, false};
    ~RegistryHolder() { registryDestroyed = true; }
};

} // namespace

GeoDocProvider::~GeoDocProvider() = default;

GeoDocProviderRegistry& GeoDocProvider::registry() {
    static RegistryHolder holder;
    return holder.providers;
}

void GeoDocProvider::registerProvider(const String& typeName, GeoDocProvider* provider) {
    if (provider)
        registry().put(typeName, provider);
}

bool GeoDocProvider::unregisterProvider(const String& typeName) {
    return !registryDestroyed && registry().remove(typeName);
}

String GeoDocProvider::typeNameOf(const GeoDocOpts& opts) {
    std::string type = opts.type.c_str();
    if (type.empty())
        type = extensionOf(opts.path.c_str());
    return String(lowerAscii(type));
}

GeoDoc* GeoDocProvider::createDocument(const GeoDocOpts& opts) {
    const String type = typeNameOf(opts);
    // Every provider is asked, whatever name it was registered under: a
    // provider may serve several types.
    GeoDocProvider* chosen = nullptr;
    registry().forEachPair([&](const String&, GeoDocProvider* provider) {
        if (!chosen && provider && provider->handles(type))
            chosen = provider;
    });
    return chosen ? chosen->openDoc(opts) : nullptr;
}

} // namespace vantorel::geokit
