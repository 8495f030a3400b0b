#include "geokit/GeoDocAttachment.h"

namespace vantorel::geokit {

GeoDocAttachment::GeoDocAttachment(const String& name, const String& description)
    : description_(description), name_(name) {}

GeoDocAttachment::~GeoDocAttachment() = default;

} // namespace vantorel::geokit
