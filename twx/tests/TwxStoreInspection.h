#pragma once
// Looks into stores that the reader tests filled.

#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

namespace vantorel::twx::testing {

// The store's folder of that name, or null.
inline TwixieCollection* folderNamed(const TwxStore& store, const char* name) {
    for (TwixieCollection* folder : store.provider().collections()) {
        if (folder->name == name)
            return folder;
    }
    return nullptr;
}

} // namespace vantorel::twx::testing
