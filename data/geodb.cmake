# The EPSG catalogue epsgdb-6.17/geodb.db3 and the datum-code table datums.csv,
# generated from PROJ's proj.db and GDAL's gt_datum.csv and stateplane.csv.
find_file(VANTOREL_PROJ_DB proj.db
  HINTS ENV PROJ_DATA ENV PROJ_LIB
  PATHS /usr/share/proj /usr/local/share/proj
  NO_DEFAULT_PATH REQUIRED)
find_path(VANTOREL_GDAL_DATA_DIR gt_datum.csv
  HINTS ENV GDAL_DATA
  PATHS /usr/share/gdal /usr/local/share/gdal
  NO_DEFAULT_PATH REQUIRED)

set(geodb_output ${VANTOREL_COMMON_BUILD_DIR}/epsgdb-6.17/geodb.db3)
set(geodb_datums ${VANTOREL_COMMON_BUILD_DIR}/datums.csv)
set(geodb_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_geodb.py)
set(geodb_reviewed ${CMAKE_CURRENT_SOURCE_DIR}/datums_reviewed.csv)

add_custom_command(
  OUTPUT ${geodb_output} ${geodb_datums}
  COMMAND Python3::Interpreter ${geodb_generator}
    --proj-db ${VANTOREL_PROJ_DB}
    --gt-datum ${VANTOREL_GDAL_DATA_DIR}/gt_datum.csv
    --stateplane ${VANTOREL_GDAL_DATA_DIR}/stateplane.csv
    --reviewed ${geodb_reviewed}
    --db ${geodb_output}
    --datums ${geodb_datums}
  DEPENDS ${geodb_generator} ${geodb_reviewed} ${VANTOREL_PROJ_DB}
    ${VANTOREL_GDAL_DATA_DIR}/gt_datum.csv ${VANTOREL_GDAL_DATA_DIR}/stateplane.csv
  COMMENT "Generating the EPSG catalogue geodb.db3 and datums.csv"
  VERBATIM)
add_custom_target(geodb_data DEPENDS ${geodb_output} ${geodb_datums})
add_dependencies(common_data geodb_data)

install(FILES ${geodb_output} DESTINATION ${VANTOREL_COMMON_INSTALL_DIR}/epsgdb-6.17)
install(FILES ${geodb_datums} DESTINATION ${VANTOREL_COMMON_INSTALL_DIR})

if(VANTOREL_BUILD_TESTS)
  add_test(NAME geodb_data
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geodb.py
      --db ${geodb_output} --datums ${geodb_datums} --proj-db ${VANTOREL_PROJ_DB}
      --gt-datum ${VANTOREL_GDAL_DATA_DIR}/gt_datum.csv
      --stateplane ${VANTOREL_GDAL_DATA_DIR}/stateplane.csv)
  set_tests_properties(geodb_data PROPERTIES LABELS data)
endif()
