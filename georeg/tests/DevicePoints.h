#pragma once
// Device points of page points, computed from the page view's own matrix
// (not through the host's conversion the tools use), rounded to pixels.

#include "host/AVPageView.h"
#include "host/Fixed.h"

#include <cmath>

namespace georeg_test {

inline host::AVDevPoint devicePoint(host::AVPageView view, double x, double y) {
    const host::FixedMatrix m = host::avPageViewPageToDeviceMatrix(view);
    const auto f = [](host::Fixed value) { return host::fixedToDouble(value); };
    return host::AVDevPoint{static_cast<int>(std::lround(f(m.a) * x + f(m.c) * y + f(m.h))),
                            static_cast<int>(std::lround(f(m.b) * x + f(m.d) * y + f(m.v)))};
}

} // namespace georeg_test
