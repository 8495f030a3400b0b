#include "twx/TwxStore.h"

#include "twx/TwxArchive.h"
#include "twx/TwxSchema.h"

namespace vantorel::twx {

TwxStore::TwxStore() : TwxDataContainer(this) {
    clear();
}

TwxStore::~TwxStore() = default;

void TwxStore::clear() {
    schemas_.clear();
    TwxDataContainer::clear();
    setStore(this);
}

} // namespace vantorel::twx
