# The sample map and the tour that ./run.sh gives hostrun. The map is a small
# raster in UTM zone 33N (a paper-coloured ground with two fields and a road
# burnt in from sample-utm33-features.geojson, so that a picture of it is
# never uniform), written as a one-page PDF whose neatline lies inside the
# page: points between the neatline and the page's edge are off the map.
# At 72 dpi a pixel is a point, so the page is 400 x 300 points and the
# neatline runs from (40, 40) to (360, 260) in page space. Its map frame
# carries a fixed identifier (sample_map_id, written by tag_sample_map.py),
# by which the tour names it to the host's 3-D view. The same features ride
# along as feature data: a GeoPackage of them (table "features") attached to
# the map and described in its catalog, which the Identify window searches
# and the FeatureSelection tool picks from.
find_program(GDAL_CREATE gdal_create REQUIRED)
find_program(GDAL_RASTERIZE gdal_rasterize REQUIRED)
find_program(GDAL_TRANSLATE gdal_translate REQUIRED)
find_program(OGR2OGR ogr2ogr REQUIRED)
set(sample_map ${VANTOREL_SAMPLES_BUILD_DIR}/sample-utm33.pdf)
set(sample_raster ${CMAKE_CURRENT_BINARY_DIR}/sample-utm33.tif)
set(sample_untagged ${CMAKE_CURRENT_BINARY_DIR}/sample-utm33-untagged.pdf)
set(sample_package ${CMAKE_CURRENT_BINARY_DIR}/sample-utm33-features.gpkg)
set(sample_map_id 0d5a37e2-9c41-4b8e-a6f0-3c2b1e7d4a90)
set(sample_features ${CMAKE_CURRENT_SOURCE_DIR}/samples/sample-utm33-features.geojson)
set(sample_tour_source ${CMAKE_CURRENT_SOURCE_DIR}/samples/tour.hostrun)
set(sample_tour ${VANTOREL_SAMPLES_BUILD_DIR}/tour.hostrun)
# What the tour's GPS part starts from: the positions the mock source replays
# (gpsmock.txt, which ./run.sh puts into the tour's temporary folder) and the
# user preferences that pick that source (the tour's fresh user hive).
set(sample_tour_gps_sources ${CMAKE_CURRENT_SOURCE_DIR}/samples/gpsmock.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/samples/tour-preferences.reg)
set(sample_tour_gps ${VANTOREL_SAMPLES_BUILD_DIR}/gpsmock.txt
    ${VANTOREL_SAMPLES_BUILD_DIR}/tour-preferences.reg)
add_custom_command(
  OUTPUT ${sample_map}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_SAMPLES_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${sample_raster}
  COMMAND ${GDAL_CREATE} -q -of GTiff -outsize 400 300 -bands 3 -ot Byte
          -burn 238 -burn 230 -burn 205
          -a_srs EPSG:32633 -a_ullr 500000 5400000 510000 5392500 ${sample_raster}
  COMMAND ${GDAL_RASTERIZE} -q -b 1 -a red ${sample_features} ${sample_raster}
  COMMAND ${GDAL_RASTERIZE} -q -b 2 -a green ${sample_features} ${sample_raster}
  COMMAND ${GDAL_RASTERIZE} -q -b 3 -a blue ${sample_features} ${sample_raster}
  COMMAND ${GDAL_TRANSLATE} -q -of PDF -co GEO_ENCODING=ISO32000 -co DPI=72
          "-co" "NEATLINE=POLYGON((501000 5393500,509000 5393500,509000 5399000,501000 5399000,501000 5393500))"
          ${sample_raster} ${sample_untagged}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${sample_package}
  COMMAND ${OGR2OGR} -f GPKG ${sample_package} ${sample_features} -nln features
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tag_sample_map.py
          ${sample_untagged} ${sample_map} ${sample_map_id} ${sample_package}
  DEPENDS ${sample_features} ${CMAKE_CURRENT_SOURCE_DIR}/tag_sample_map.py
  COMMENT "Generating the sample map"
  VERBATIM)
add_custom_command(
  OUTPUT ${sample_tour} ${sample_tour_gps}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_SAMPLES_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_tour_source} ${sample_tour_gps_sources} ${VANTOREL_SAMPLES_BUILD_DIR}
  DEPENDS ${sample_tour_source} ${sample_tour_gps_sources}
  COMMENT "Copying the sample tour"
  VERBATIM)
add_custom_target(samples DEPENDS ${sample_map} ${sample_tour} ${sample_tour_gps})
add_dependencies(common_data samples)
# Installed side by side: the tour opens the map next to it.
install(FILES ${sample_map} ${sample_tour} ${sample_tour_gps} DESTINATION ${VANTOREL_SAMPLES_INSTALL_DIR})

if(VANTOREL_BUILD_TESTS)
  add_test(NAME sample_map_data
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_sample_map.py ${sample_map}
            ${sample_features})
  set_tests_properties(sample_map_data PROPERTIES LABELS data)
endif()

# The tour itself, run by the build tree's hostrun (defined later, in host/,
# hence the generator expressions) with the build tree's geo plug-in, so
# that a change that breaks it fails the suite as well as ./run.sh. It needs
# a display (the plug-in's boxes and windows); the same test also runs a
# short script without one.
if(VANTOREL_BUILD_TESTS AND NOT VANTOREL_SANITIZE STREQUAL "thread")
  # sample_tour_test(<test name> <test class of test_sample_tour.py>)
  function(sample_tour_test name class)
    add_test(NAME ${name}
      COMMAND ${VANTOREL_VIRTUAL_DISPLAY} $<TARGET_FILE:Python3::Interpreter> ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_sample_tour.py
              --hostrun $<TARGET_FILE:hostrun> --register $<TARGET_FILE:register_install_path>
              --pinlore $<TARGET_FILE:pinlore_module>
              --prefix ${VANTOREL_BUILD_PREFIX_DIR} --common ${VANTOREL_COMMON_BUILD_DIR}
              --install-folder ${VANTOREL_PRODUCT_BUILD_DIR} --tour ${sample_tour}
              --summary ${PROJECT_SOURCE_DIR}/scripts/tour-summary.sh ${class})
    set_tests_properties(${name} PROPERTIES LABELS gui)
    vantorel_test_limit(${name} 300)
  endfunction()
  sample_tour_test(sample_tour SampleTour)
  # The main job end to end: the coordinate displays over the map follow
  # scripted cursor moves and a real pointer.
  sample_tour_test(main_job_displays MiniDisplays)
  # The GeoTool pinning a point of the map and releasing it, scripted and
  # by a real pointer.
  sample_tour_test(geotool_pins GeoTool)
  # A person's own maps, made with GDAL and named on hostrun's command line.
  sample_tour_test(own_maps OwnMap)
  # A person closing the map's window or the application window ends the
  # run cleanly, with the plug-in's windows adopted into the closed one.
  sample_tour_test(closing_windows ClosingWindows)
  # The tools reached with a real pointer through the viewer window's
  # toolbar and menu bar, and what they draw read from the screen.
  sample_tour_test(on_screen_tools OnScreenTools)
endif()

# The installed layout end to end: the build installed with a relative
# prefix, and its hostrun started with nothing pointing at the layout.
if(VANTOREL_BUILD_TESTS AND NOT VANTOREL_SANITIZE STREQUAL "thread")
  add_test(NAME staged_hostrun
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_staged_hostrun.py
            --cmake ${CMAKE_COMMAND} --build-dir ${PROJECT_BINARY_DIR})
  set_tests_properties(staged_hostrun PROPERTIES LABELS data)
  vantorel_test_limit(staged_hostrun 300)
  # The summary ./run.sh prints of the tour's transcript.
  add_test(NAME tour_summary
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_tour_summary.py
            --summary ${PROJECT_SOURCE_DIR}/scripts/tour-summary.sh)
  set_tests_properties(tour_summary PROPERTIES LABELS data)
endif()
