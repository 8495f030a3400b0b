/*
 * Marks the area between the drawing tools' last two points for repainting; it paints nothing
 * itself.
 */
#include "plugin/RubberRect.h"

#include "host/AVPageView.h"
#include "host/Fixed.h"
#include "plugin/ShellServices.h"

#include <algorithm>

namespace vantorel::plugin {

void drawRubberRect(host::AVPageView view) {
    const auto& slot = ShellServices::instance().drawPointList;
    host::FixedPoint last;
    host::FixedPoint moving;
    // The slot is tested before it is called, and the points are used only after it answers true.
    if (!view || !slot || !slot(last.h, last.v, moving.h, moving.v))
        return;
    const host::AVDevPoint a = host::avPageViewPointToDevice(view, last);
    const host::AVDevPoint b = host::avPageViewPointToDevice(view, moving);
    // Min and max allow any drag direction: (10, 40) and (30, 20) give 9, 19, 31, 41.
    host::avPageViewInvalidateRect(view, host::AVDevRect{std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1,
                                                         std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
}

} // namespace vantorel::plugin
