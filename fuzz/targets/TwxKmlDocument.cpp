// KML documents from other geographic viewers and tools, read as a document
// held in memory into a fresh store.
#include "fuzz/FuzzTarget.h"
#include "fuzz/TwxStoreFuzzing.h"
#include "twx/TwxKmlConverter.h"

VANTOREL_FUZZ_TARGET(TwxKmlDocument) {
    vantorel::fuzz::readStoreDocument<vantorel::twx::TwxKmlConverter>(data, size, "input.kml");
    return 0;
}
