/*
 * Calls the handshake directly, with no loader involved: version 0x10000 must be refused with no
 * export callback set, while the host's own version must be accepted and fill in the version,
 * extension name and four callbacks.
 */
#include "pinlore/PinloreEntry.h"

#include "host/Atom.h"

#include <gtest/gtest.h>

namespace {

using vantorel::pinlore::pinloreHandshake;

TEST(PinloreHandshakeTest, AcceptsOnlyItsVersionAndNamesItsExtension) {
    host::HandshakeData data;
    EXPECT_FALSE(pinloreHandshake(0x10000, &data, host::ExtensionId()));
    EXPECT_FALSE(data.exportTables);
    ASSERT_TRUE(pinloreHandshake(host::PlugInHandshakeVersion, &data, host::ExtensionId()));
    EXPECT_EQ(data.version, host::PlugInHandshakeVersion);
    EXPECT_EQ(host::atomToString(data.extensionName), "PDFS:AddRovUder");
    EXPECT_TRUE(data.exportTables && data.importReplaceAndRegister && data.initialise && data.unload);
}

} // namespace
