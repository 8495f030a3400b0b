#include "viewtools/MeasureMode.h"

#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "plugin/libacro/XorDrawing.h"
#include "plugin/notification/ToolHooks.h"
#include "viewtools/AcroInterface3D.h"

namespace vantorel::viewtools {

namespace hooks = plotwise::notification;

MeasureState& measureState() {
    static MeasureState state;
    return state;
}

void stopGeoMeasure() {
    MeasureState& state = measureState();
    end3dMeasurement();
    if (state.hooksInstalled) {
        hooks::restoreDefaultToolHooks();
        state.measuring = false;
        state.hooksInstalled = false;
        state.count = 0;
    }
    state.crossing = false;
}

void drawMeasurePolyline(int n, host::AVPageView view, const host::FixedPoint* points, bool final) {
    MeasureState& state = measureState();
    if (!state.is3dMeasurement) {
        libacro::drawXorPolyline(points, n, view, false, final ? 1 : 0);
        return;
    }
    if (n < 2) {
        removeAllSegments3D(state.annotation3dName);
        state.drawn3dSegments = 0;
        return;
    }
    for (int i = state.drawn3dSegments; i <= n - 2; ++i) {
        const yanal::Point& from = state.located[i].modelPoint;
        const yanal::Point& to = state.located[i + 1].modelPoint;
        segmentStart3D(state.annotation3dName, from.x, from.y, from.z);
        segmentEnd3D(state.annotation3dName, to.x, to.y, to.z);
        ++state.drawn3dSegments;
    }
}

void drawMeasureOnPageView(host::AVPageView view, void*) {
    MeasureState& state = measureState();
    if (state.count <= 0 || !state.measureAVDoc || host::avPageViewGetAVDoc(view) != state.measureAVDoc)
        return;
    if (state.measuring)
        drawMeasurePolyline(state.count, view, state.pagePoints.data(), false);
    else if (state.mode == kMeasureLength)
        drawMeasurePolyline(state.count, view, state.pagePoints.data(), true);
    else
        drawMeasurePolyline(state.count + 1, view, state.pagePoints.data(), false);
}

void begin3dMeasurement(const std::string& name) {
    MeasureState& state = measureState();
    if (state.is3dMeasurement) {
        if (state.annotation3dName == name)
            return;
        end3dMeasurement();
    }
    state.annotation3dName = name;
    if (beginMeasurement3D(name)) {
        state.is3dMeasurement = true;
        state.drawn3dSegments = 0;
    }
}

void end3dMeasurement() {
    MeasureState& state = measureState();
    if (!state.is3dMeasurement)
        return;
    state.is3dMeasurement = false;
    state.drawn3dSegments = 0;
    endMeasurement3D(state.annotation3dName);
    state.annotation3dName.clear();
}

} // namespace vantorel::viewtools
