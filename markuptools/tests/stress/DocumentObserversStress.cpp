// Opening and closing a map and a PDF without map frames many times, with
// the shell's notifications and the markup filter's factory wired as the geo
// module wires them: every document's observers of the GUI event hub (its
// mini displays, its markup filter) go with its view, no document stays
// cached, and the host holds no more registrations than before.
#include "host/Driver.h"
#include "host/Registrations.h"
#include "libacro/AVDocManager.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "plugin/Events.h"
#include "plugin/ShellServices.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/StressRounds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace ev = vantorel::orvanta::Events;
using vantorel::libacro::AVDocManager;
using vantorel::orvanta::PinloreFiltering::PinloreFilterFactory;

constexpr int kCiCycles = 150;

class DocumentObserversStress : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        // Made by the registration of the notifications, as in the module.
        vantorel::plugin::ShellServices::instance().makeMarkupFilterFactory = [] { PinloreFilterFactory::instance(); };
        NotificationsTest::SetUp();
    }
};

// The host's counts as one comparable text.
std::string countsText(const host::RegistrationCounts& c) {
    return std::to_string(c.notificationProcs) + " notification procedures, " + std::to_string(c.idleProcs) +
           " idle procedures, " + std::to_string(c.pageViewProcs) + " page view procedures, " +
           std::to_string(c.windowHooks) + " window hooks, " + std::to_string(c.tools) + " tools, " +
           std::to_string(c.modelessWindows) + " modeless windows, " + std::to_string(c.viewToolRecords) +
           " view tool records, " + std::to_string(c.selections) + " selections, " +
           std::to_string(c.openDocuments) + " open documents";
}

TEST_F(DocumentObserversStress, EveryDocumentsObserversGoWithItsView) {
    const std::string plain = pdfgeo_test::writePdf(folder(), "plain.pdf", plugin_test::kPlainPage);
    int filtersMade = 0;
    int filtersLeft = 0;
    const auto cycle = [&] {
        for (const std::string& path : {mapPath(), plain}) {
            const host::AVDoc view = host::driver::open(path);
            const host::PDDoc document = host::avDocGetPDDoc(view);
            filtersMade += PinloreFilterFactory::instance().controllerFor(document) ? 1 : 0;
            host::driver::close(view);
            filtersLeft += PinloreFilterFactory::instance().controllerFor(document) ? 1 : 0;
        }
    };
    // The first open makes what lives as long as the shell (the mini
    // displays' factory and its window hook): counted after it.
    cycle();
    ev::GUIEventDispatcher& hub = ev::GUIEventDispatcher::instance();
    const std::uint32_t observers = hub.observerCount();
    const std::string counts = countsText(host::registrationCounts());
    const int cycles = vantorel::testing::stressRounds(kCiCycles);
    for (int round = 0; round < cycles; ++round)
        cycle();
    EXPECT_EQ(filtersMade, 2 * (cycles + 1));
    EXPECT_EQ(filtersLeft, 0);
    EXPECT_EQ(hub.observerCount(), observers);
    EXPECT_EQ(AVDocManager::instance().documents().count(), 0u);
    EXPECT_EQ(countsText(host::registrationCounts()), counts);
}

} // namespace
