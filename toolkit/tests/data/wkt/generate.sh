#!/bin/sh
# Regenerates the WKT fixtures of this folder with GDAL's gdalsrsinfo
# (GDAL 3.6 wrote the committed copies). Blank lines are dropped.
set -e
cd "$(dirname "$0")"
wkt1() { gdalsrsinfo -o wkt1 "$2" 2>/dev/null | sed '/^$/d' > "$1.wkt"; }
wkt1 epsg4326 EPSG:4326
wkt1 epsg32633 EPSG:32633
wkt1 epsg3857 EPSG:3857
wkt1 epsg27700 EPSG:27700
wkt1 epsg7405 EPSG:7405
wkt1 epsg5701 EPSG:5701
wkt1 longlat-wgs84 "+proj=longlat +datum=WGS84 +no_defs"
wkt1 airy-towgs84 "+proj=longlat +ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +no_defs"
wkt1 clarke-nadgrids "+proj=longlat +ellps=clrk66 +nadgrids=conus +no_defs"
wkt1 local 'LOCAL_CS["Site grid",LOCAL_DATUM["Site datum",32767],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]]'
