// Script of a georeferenced 3-D annotation, run when its 3-D scene starts.
// The lines installed in front of it set this.kvx3D_id (the identifier of
// the map frame that georeferences the scene) and the translated menu labels
// kvx3D_Close_Measure, kvx3D_Remove_Last, kvx3D_Remove_All,
// kvx3D_Locate_Point and kvx3D_Clear_Point.
var kvx3D_mapframe = this.kvx3D_id;
var kvx3D_models = ["MeasureCylinder.u3d", "KVX_GPSTrackFlag.u3d", "KVX_LocationFlag.u3d"];
var kvx3D_points = [];
var kvx3D_located = null;

runtime.addCustomMenuItem("kvx3D_close", kvx3D_Close_Measure, "default", 0);
runtime.addCustomMenuItem("kvx3D_last", kvx3D_Remove_Last, "default", 0);
runtime.addCustomMenuItem("kvx3D_all", kvx3D_Remove_All, "default", 0);
runtime.addCustomMenuItem("kvx3D_locate", kvx3D_Locate_Point, "default", 0);
runtime.addCustomMenuItem("kvx3D_clear", kvx3D_Clear_Point, "default", 0);

var kvx3D_menu = new MenuEventHandler();
kvx3D_menu.onEvent = function (event) {
    switch (event.menuItemName) {
    case "kvx3D_close":
        kvx3D_points.closed = true;
        break;
    case "kvx3D_last":
        kvx3D_points.pop();
        break;
    case "kvx3D_all":
        kvx3D_points = [];
        break;
    case "kvx3D_locate":
        kvx3D_located = kvx3D_models[2];
        break;
    case "kvx3D_clear":
        kvx3D_located = null;
        break;
    }
};
runtime.addEventHandler(kvx3D_menu);
