# Coordinate-system tables read at run time: utm.csv, stateplaneCR.csv,
# preferred_towgs84.csv and wgs84_links.txt, derived from PROJ's proj.db and GDAL's stateplane.csv.
set(crs_tables_proj_db /usr/share/proj/proj.db CACHE FILEPATH "PROJ's database")
set(crs_tables_stateplane /usr/share/gdal/stateplane.csv CACHE FILEPATH "GDAL's State Plane zone table")
set(crs_tables_outputs
  ${VANTOREL_COMMON_BUILD_DIR}/utm.csv
  ${VANTOREL_COMMON_BUILD_DIR}/stateplaneCR.csv
  ${VANTOREL_COMMON_BUILD_DIR}/preferred_towgs84.csv
  ${VANTOREL_COMMON_BUILD_DIR}/wgs84_links.txt)
add_custom_command(
  OUTPUT ${crs_tables_outputs}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/generate_crs_tables.py
          ${crs_tables_proj_db} ${crs_tables_stateplane} ${VANTOREL_COMMON_BUILD_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/generate_crs_tables.py ${crs_tables_proj_db} ${crs_tables_stateplane}
  COMMENT "Generating the coordinate-system tables"
  VERBATIM)
add_custom_target(crs_tables DEPENDS ${crs_tables_outputs})
add_dependencies(common_data crs_tables)
install(FILES ${crs_tables_outputs} DESTINATION ${VANTOREL_COMMON_INSTALL_DIR})
