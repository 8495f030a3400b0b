// Document-level helpers for georeferenced 3-D annotations.

// The map frame identifier a 3-D annotation's scene recorded, or null.
function kvx3D_mapframeOf(annot3D) {
    if (!annot3D || !annot3D.activated || !annot3D.context3D)
        return null;
    return annot3D.context3D.kvx3D_id || null;
}

// The 3-D annotations of a page that a map frame georeferences.
function kvx3D_annotsOf(doc, page, mapframeId) {
    var found = [];
    var annots = doc.getAnnots3D(page) || [];
    for (var i = 0; i < annots.length; ++i)
        if (kvx3D_mapframeOf(annots[i]) === mapframeId)
            found.push(annots[i]);
    return found;
}
