// Which markup items are enabled, with geo's shell in the test process: no
// document, an ordinary PDF (the product's blank page) and the GDAL-made
// georeferenced map (gdal_translate -of PDF, ISO 32000 encoding).
#include "pinlore/MarkupMenus.h"
#include "pinlore/tests/InProcessGeoFixture.h"

#include "host/AVDoc.h"
#include "host/Driver.h"

#include <string>

namespace {

namespace pin = vantorel::pinlore;

class MarkupEnablingTest : public pinlore_test::InProcessGeoTest {};

TEST_F(MarkupEnablingTest, MarkupsNeedAGeoreferencedFrontDocument) {
    struct Case {
        const char* what;
        std::string path;  // empty: no document
        bool allowed;
        bool allowedOrNoDocument;
    };
    const Case cases[] = {
        {"no document", "", false, true},
        {"ordinary PDF", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo/blank.pdf", false, false},
        {"georeferenced map", mapPath(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::AVDoc view = c.path.empty() ? host::AVDoc() : host::driver::open(c.path);
        EXPECT_EQ(pin::markupsAllowed(), c.allowed);
        EXPECT_EQ(pin::markupsAllowedOrNoDocument(), c.allowedOrNoDocument);
        if (view)
            host::driver::close(view);
    }
}

} // namespace
