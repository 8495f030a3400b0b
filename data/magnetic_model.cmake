# The magnetic model "WMM2010/WMM.COF", copied into the common data folder
# (the build tree's and the installed one): the plug-in's support-file check
# looks for it there.
set(magnetic_model_source ${CMAKE_CURRENT_SOURCE_DIR}/WMM2010/WMM.COF)
set(magnetic_model_output ${VANTOREL_COMMON_BUILD_DIR}/WMM2010/WMM.COF)
add_custom_command(
  OUTPUT ${magnetic_model_output}
  COMMAND ${CMAKE_COMMAND} -E copy ${magnetic_model_source} ${magnetic_model_output}
  DEPENDS ${magnetic_model_source}
  COMMENT "Copying the magnetic model"
  VERBATIM)
add_custom_target(magnetic_model DEPENDS ${magnetic_model_output})
add_dependencies(common_data magnetic_model)
install(FILES ${magnetic_model_output} DESTINATION ${VANTOREL_COMMON_INSTALL_DIR}/WMM2010)
