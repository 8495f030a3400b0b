#pragma once
// A GDAL-made map opened in the host's viewer: a 600 x 400 pixel GeoTIFF in
// UTM zone 33 N (500000..506000 E, 5000000..5004000 N, 10 m pixels) written
// as an ISO 32000 geospatial PDF at 72 dpi, so that one pixel is one point.
// Each test starts the host afresh and gets an empty document manager.

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "libacro/AVDocManager.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace plugin_test {

class MapViewTest : public ::testing::Test {
protected:
    static constexpr int kViewWidth = 400;
    static constexpr int kViewHeight = 300;
    static constexpr double kPageWidth = 600;
    static constexpr double kPageHeight = 400;

    static void SetUpTestSuite() {
        folder_ = std::make_unique<vantorel::testing::TempFolder>("libacro-map");
        mapPath_ = folder_->pathOf("map.pdf");
        const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
            mapPath_,
            "-outsize 600 400 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000",
            "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("gdal_translate");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        host::AppConfig config;
        config.viewWidth = kViewWidth;
        config.viewHeight = kViewHeight;
        configureHost(config);
        host::avAppInitialize(config);
        vantorel::libacro::AVDocManager::destroyInstance();
    }
    void TearDown() override {
        vantorel::libacro::AVDocManager::destroyInstance();
        host::avAppInitialize(host::AppConfig{});
    }

    // What a test changes in the host's start-up configuration (view size set).
    virtual void configureHost(host::AppConfig&) {}

    // The map in a new view at zoom 1 (fixed), scrolled to the page's
    // top-left, so that device (x, y) is page (x, 400 - y).
    static host::AVDoc openMap(const std::string& path = mapPath_) {
        host::AVDoc view = host::driver::open(path);
        host::driver::zoom(view, host::ZoomType::Fixed, 0x10000);
        const host::AVDevPoint scroll = host::avPageViewGetScroll(host::avDocGetPageView(view));
        host::driver::scroll(view, -scroll.x, -scroll.y);
        return view;
    }

    static std::string mapPath() { return mapPath_; }
    static vantorel::testing::TempFolder& folder() { return *folder_; }

private:
    static inline std::unique_ptr<vantorel::testing::TempFolder> folder_;
    static inline std::string mapPath_;
};

} // namespace plugin_test
