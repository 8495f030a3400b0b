// Collaboration packages held in memory (.twz bytes shared by other
// people): the bytes are read as a package into a fresh store, with the
// built-in importers registered for the store document and taken out again
// afterwards (the registries would otherwise outlive the run).
#include "fuzz/FuzzTarget.h"
#include "fuzz/TwxStoreFuzzing.h"
#include "twx/TwxConverter.h"
#include "twx/TwxTwzConverter.h"

VANTOREL_FUZZ_TARGET(TwxTwzPackage) {
    vantorel::twx::ensureDefaultConverters();
    vantorel::fuzz::readStoreDocument<vantorel::twx::TwxTwzConverter>(data, size, "input.twz");
    vantorel::twx::clearExporterRegistry();
    vantorel::twx::clearImporterRegistry();
    return 0;
}
