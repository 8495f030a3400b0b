# The stamp libraries: small PDFs of vector stamps in "GeoStamps" and one
# subfolder of it, read by the stamp catalogue and the markup plug-in's stamp
# menu. The list of outputs follows the libraries the generator writes.
set(stamps_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_stamps.py)
set(stamps_outputs
  ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/SurveyMarks.pdf
  ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/Review/ReviewStatus.pdf)
# The prepared menu icons of "SurveyMarks", one per stamp page.
set(stamps_icons
  ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/SurveyMarks_Page_1.bmp
  ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/SurveyMarks_Page_2.bmp
  ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/SurveyMarks_Page_3.bmp)
add_custom_command(
  OUTPUT ${stamps_outputs} ${stamps_icons}
  COMMAND Python3::Interpreter ${stamps_generator} ${VANTOREL_COMMON_BUILD_DIR}
  DEPENDS ${stamps_generator}
  COMMENT "Generating the stamp libraries"
  VERBATIM)
add_custom_target(stamps DEPENDS ${stamps_outputs} ${stamps_icons})
add_dependencies(common_data stamps)
install(FILES ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/SurveyMarks.pdf ${stamps_icons}
  DESTINATION ${VANTOREL_COMMON_INSTALL_DIR}/GeoStamps)
install(FILES ${VANTOREL_COMMON_BUILD_DIR}/GeoStamps/Review/ReviewStatus.pdf
  DESTINATION ${VANTOREL_COMMON_INSTALL_DIR}/GeoStamps/Review)

if(VANTOREL_BUILD_TESTS)
  add_test(NAME stamps_data
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_stamps.py ${stamps_outputs})
  set_tests_properties(stamps_data PROPERTIES LABELS data)
endif()
