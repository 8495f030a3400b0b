// TWX documents from outside (exported stores, stores inside packages), read
// as a document held in memory into a fresh store.
#include "fuzz/FuzzTarget.h"
#include "fuzz/TwxStoreFuzzing.h"
#include "twx/TwxXmlConverter.h"

VANTOREL_FUZZ_TARGET(TwxXmlDocument) {
    vantorel::fuzz::readStoreDocument<vantorel::twx::TwxXmlConverter>(data, size, "input.twx");
    return 0;
}
