#pragma once
// The stand-in's 3-D view: the host draws no 3-D scenes, but a 3-D
// annotation's viewer reports where the cursor is over it to the geo
// plug-in, through the 3-D mouse entry of the table that plug-in publishes
// ("PXRW:PLOTWISE:HFT", version 0, selector 23). hostrun's move-3d makes
// that report as the viewer would, for a model point a script names.
//
// Thread: the user-interface thread (the table is the host's, unlocked).

#include "host/AVTypes.h"

#include <optional>
#include <string>

namespace hostrun {

// A point of the 3-D scene.
struct ScenePoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// What the viewer reports of one cursor move.
struct Move3D {
    int pageNumber = 0;         // 0-based page of the annotation
    std::string mapframeId;     // the map frame the annotation shows
    ScenePoint device;          // the cursor in the page view's device space
    ScenePoint model;           // the point of the model under the cursor
    ScenePoint second;          // the scene's second point
};

// Reports the move for view. The plug-in's answer (whether its tool handled
// the move); no value when no plug-in publishes the table or its entry.
std::optional<bool> reportMove3D(host::AVDoc view, const Move3D& move);

} // namespace hostrun
