#include "twx/TwxStore.h"

#include "twx/TwxArchive.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStyle.h"

namespace vantorel::twx {

TwxStore::TwxStore() : TwxDataContainer(this), defaultCoordSys_(wgs84CoordSys()) {
    clear();
}

TwxStore::~TwxStore() = default;

void TwxStore::clear() {
    schemas_.clear();
    styles_.clear();
    TwxDataContainer::clear();
    setStore(this);
    installTwixieSchemas(*this);
    installStoreSchemas(*this);
}

} // namespace vantorel::twx
