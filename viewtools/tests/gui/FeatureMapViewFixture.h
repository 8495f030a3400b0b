#pragma once
// The map with embedded feature data (pdfgeo/tests/support/FeatureMapFixture.h,
// two map pages) on a (virtual) display, for the Identify window and the
// FeatureSelection tool: a fresh host with windows per test, wx started,
// the geo tool's shell set up with the FeatureSelection tool and the
// feature selection server registered through the shell's slots (as the
// plug-in's initialisation does), and a copy of the map of the test's own
// opened in front at zoom 1. Identify windows' remembered offsets are
// forgotten after each test.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/support/FeatureMapFixture.h"
#include "plugin/ShellServices.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/IdentifyWindow.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace viewtools_gui_test {

class FeatureMapViewTest : public plugin_test::OnScreenMapViewTest {
protected:
    static void SetUpTestSuite() {
        OnScreenMapViewTest::SetUpTestSuite();
        fixture_ = std::make_unique<vantorel::testing::FeatureMapFixture>("feature-map-view", 2);
    }
    static void TearDownTestSuite() {
        fixture_.reset();
        OnScreenMapViewTest::TearDownTestSuite();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        // The location mark's appearance lives in the product's install folder.
        env_.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
        viewtools_test::startGeoToolShell(kOwner);
        services().registerFeatureSelectionTool();
        services().registerFeatureAnnotHandler();
        // Each test saves or changes its own copy.
        path_ = folder().pathOf("feature-map-" + std::to_string(++round_) + ".pdf");
        std::filesystem::copy_file(fixture_->pdfPath(), path_, std::filesystem::copy_options::overwrite_existing);
        view_ = openMap(path_);
    }
    void TearDown() override {
        viewtools_test::endGeoToolShell();
        vantorel::orvanta::opencartelle::clearIdentifyPositions();
        endOnScreen();
    }

    static vantorel::plugin::ShellServices& services() { return vantorel::plugin::ShellServices::instance(); }
    vantorel::acrokit::PdflGeoDoc* document() const {
        return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
    }
    host::AVPageView pageView() const { return host::avDocGetPageView(view_); }

    static inline std::unique_ptr<vantorel::testing::FeatureMapFixture> fixture_;
    static inline int round_ = 0;
    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x10c9)};
    vantorel::testing::ScopedEnv env_;
    std::string path_;
    host::AVDoc view_;
};

} // namespace viewtools_gui_test
