// Temporary: the converter's constructor and destructor until the writing
// side is merged.
#include "twx/ShpConverter.h"
namespace vantorel::shpkit {
ShpConverter::ShpConverter() = default;
ShpConverter::~ShpConverter() = default;
} // namespace vantorel::shpkit
