// The module's wiring fills the shell's slot that tells which pages carry
// the product's markup annotations; it answers as the shell's own check.
#include "geo/Wiring.h"
#include "plugin/ShellServices.h"

#include "host/PDDoc.h"

#include <gtest/gtest.h>

namespace {

namespace plugin = vantorel::plugin;

TEST(PageHasMarkupAnnots, WiringFillsTheServiceSlot) {
    plugin::ShellServices& services = plugin::ShellServices::instance();
    services.clear();
    plugin::wireShellServices();
    ASSERT_TRUE(services.pageHasMarkupAnnots);
    EXPECT_FALSE(services.pageHasMarkupAnnots(host::PDPage{}));
    services.clear();
}

} // namespace
