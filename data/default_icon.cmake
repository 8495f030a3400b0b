# default_icon.png, the icon of markups that name none. It belongs to the
# maker's common-files folder ("Symbology" below it), not to the common data
# folder, so it is generated into the build tree's own prefix at the place
# where an installed prefix holds it: a test that sets VANTOREL_PREFIX to
# VANTOREL_BUILD_PREFIX_DIR finds it through the same lookup as an installed
# program does.
set(default_icon_output ${VANTOREL_COMMON_FILES_BUILD_DIR}/Symbology/default_icon.png)
set(default_icon_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_default_icon.py)
add_custom_command(
  OUTPUT ${default_icon_output}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_COMMON_FILES_BUILD_DIR}/Symbology
  COMMAND Python3::Interpreter ${default_icon_generator} ${default_icon_output}
  DEPENDS ${default_icon_generator}
  COMMENT "Generating the default icon"
  VERBATIM)
add_custom_target(default_icon DEPENDS ${default_icon_output})
add_dependencies(common_data default_icon)
install(FILES ${default_icon_output} DESTINATION ${VANTOREL_COMMON_FILES_INSTALL_DIR}/Symbology)
