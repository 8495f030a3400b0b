#include "host/Fixed.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

Fixed saturate(double scaled) {
    if (std::isnan(scaled))
        return 0;
    if (scaled >= static_cast<double>(FixedMax))
        return FixedMax;
    if (scaled <= static_cast<double>(FixedMin))
        return FixedMin;
    return static_cast<Fixed>(std::lround(scaled));
}

} // namespace

Fixed fixedFromDouble(double value) { return saturate(value * 65536.0); }

Fixed fixedFromInt(int value) { return saturate(static_cast<double>(value) * 65536.0); }

double fixedToDouble(Fixed value) { return static_cast<double>(value) / 65536.0; }

int fixedToInt(Fixed value) { return static_cast<int>(std::lround(fixedToDouble(value))); }

Fixed fixedMul(Fixed a, Fixed b) { return saturate(fixedToDouble(a) * static_cast<double>(b)); }

Fixed fixedDiv(Fixed a, Fixed b) {
    if (b == 0)
        return a < 0 ? FixedMin : FixedMax;
    return saturate(static_cast<double>(a) / static_cast<double>(b) * 65536.0);
}

FixedMatrix matrixConcat(const FixedMatrix& m, const FixedMatrix& n) {
    // Doubles throughout, one rounding per element.
    const double ma = fixedToDouble(m.a), mb = fixedToDouble(m.b), mc = fixedToDouble(m.c),
                 md = fixedToDouble(m.d), mh = fixedToDouble(m.h), mv = fixedToDouble(m.v);
    const double na = fixedToDouble(n.a), nb = fixedToDouble(n.b), nc = fixedToDouble(n.c),
                 nd = fixedToDouble(n.d), nh = fixedToDouble(n.h), nv = fixedToDouble(n.v);
    FixedMatrix r;
    r.a = fixedFromDouble(ma * na + mb * nc);
    r.b = fixedFromDouble(ma * nb + mb * nd);
    r.c = fixedFromDouble(mc * na + md * nc);
    r.d = fixedFromDouble(mc * nb + md * nd);
    r.h = fixedFromDouble(mh * na + mv * nc + nh);
    r.v = fixedFromDouble(mh * nb + mv * nd + nv);
    return r;
}

bool matrixInvert(const FixedMatrix& m, FixedMatrix& out) {
    const double a = fixedToDouble(m.a), b = fixedToDouble(m.b), c = fixedToDouble(m.c),
                 d = fixedToDouble(m.d), h = fixedToDouble(m.h), v = fixedToDouble(m.v);
    const double det = a * d - b * c;
    if (det == 0.0 || !std::isfinite(det))
        return false;
    FixedMatrix r;
    r.a = fixedFromDouble(d / det);
    r.b = fixedFromDouble(-b / det);
    r.c = fixedFromDouble(-c / det);
    r.d = fixedFromDouble(a / det);
    r.h = fixedFromDouble((c * v - d * h) / det);
    r.v = fixedFromDouble((b * h - a * v) / det);
    out = r;
    return true;
}

FixedPoint matrixTransformPoint(const FixedMatrix& m, FixedPoint p) {
    const double x = fixedToDouble(p.h), y = fixedToDouble(p.v);
    return FixedPoint{
        fixedFromDouble(fixedToDouble(m.a) * x + fixedToDouble(m.c) * y + fixedToDouble(m.h)),
        fixedFromDouble(fixedToDouble(m.b) * x + fixedToDouble(m.d) * y + fixedToDouble(m.v))};
}

FixedRect matrixTransformRect(const FixedMatrix& m, const FixedRect& r) {
    const FixedPoint corners[4] = {
        matrixTransformPoint(m, {r.left, r.top}), matrixTransformPoint(m, {r.right, r.top}),
        matrixTransformPoint(m, {r.right, r.bottom}), matrixTransformPoint(m, {r.left, r.bottom})};
    FixedRect out{corners[0].h, corners[0].v, corners[0].h, corners[0].v};
    for (const FixedPoint& p : corners) {
        out.left = std::min(out.left, p.h);
        out.right = std::max(out.right, p.h);
        out.bottom = std::min(out.bottom, p.v);
        out.top = std::max(out.top, p.v);
    }
    return out;
}

FixedRect rectNormalized(const FixedRect& r) {
    return FixedRect{std::min(r.left, r.right), std::max(r.top, r.bottom),
                     std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

} // namespace host
