// The measure mode's side of a measurement in a 3-D view: the measurement
// on the 3-D annotation, and the exported table's calls that refresh,
// undo and clear it.

#include "viewtools/MeasureMode.h"

#include "host/AVDoc.h"
#include "viewtools/AcroInterface3D.h"

namespace vantorel::viewtools {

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

bool running3DMeasurement(std::string& name, host::AVPageView& view) {
    const MeasureState& state = measureState();
    if (!state.is3dMeasurement)
        return false;
    name = state.annotation3dName;
    view = state.measureAVDoc ? host::avDocGetPageView(state.measureAVDoc) : host::AVPageView();
    return true;
}

bool geoMeasureRedrawIfActive(const std::string& name) {
    MeasureState& state = measureState();
    if (!state.is3dMeasurement || state.annotation3dName != name || !state.measureAVDoc)
        return false;
    const host::AVPageView view = host::avDocGetPageView(state.measureAVDoc);
    // Copies: the click hook writes the arrays it would read them from.
    libacro::CursorLocation bandEnd = state.located[state.count];
    if (!geoMeasureClickHook(view, bandEnd, 0, 1, nullptr))
        return false;
    if (state.count > 0) {
        libacro::CursorLocation placed = state.located[state.count - 1];
        geoMeasureClickHook(view, placed, 0, 2, nullptr);
    }
    return true;
}

bool removeMeasuredVertices(host::AVPageView view, int mode) {
    libacro::CursorLocation first = measureState().located[0];
    return geoMeasureRemovePoints(view, first, 0, mode, nullptr);
}

} // namespace vantorel::viewtools
