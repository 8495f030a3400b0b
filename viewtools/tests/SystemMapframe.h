#pragma once
// A map frame without a page in a given coordinate system, for tests of
// the viewing tools' arithmetic; fails the calling test when the system
// does not parse.

#include "geokit/Mapframe.h"

#include <gtest/gtest.h>

#include <memory>

namespace viewtools_test {

inline std::unique_ptr<vantorel::geokit::Mapframe> mapframeInSystem(const char* system) {
    auto frame = std::make_unique<vantorel::geokit::Mapframe>(nullptr);
    frame->setCoordSys(system);
    EXPECT_EQ(frame->errorText(), nullptr) << system << ": " << frame->errorText();
    return frame;
}

} // namespace viewtools_test
