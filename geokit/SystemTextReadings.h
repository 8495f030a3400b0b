#pragma once
// How many coordinate-system texts readSystemTextByForm (SystemTextReader.h)
// has handed to each GDAL reader in this process, which tests count: a text
// refused or remembered reaches none. No GDAL header needed.

#include <cstdint>

namespace vantorel::geokit {

struct SystemTextReadings {
    uint64_t wkt = 0;
    uint64_t projStrings = 0;
    uint64_t userInput = 0;
};
SystemTextReadings systemTextReadings();

// systemTextReadings().projStrings: the readings that may cost PROJ a
// database search.
uint64_t projStringsHandedToGdal();

} // namespace vantorel::geokit
