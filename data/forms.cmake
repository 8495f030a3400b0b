# The markup editor's form page: its XHTML template and style sheets, copied
# as they are into "Forms-1.0" below the common data folder.
set(forms_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/Forms-1.0/kvxform.html
  ${CMAKE_CURRENT_SOURCE_DIR}/Forms-1.0/kvxstyle.css
  ${CMAKE_CURRENT_SOURCE_DIR}/Forms-1.0/user-style.css)
set(forms_outputs "")
foreach(source ${forms_sources})
  get_filename_component(name ${source} NAME)
  set(output ${VANTOREL_COMMON_BUILD_DIR}/Forms-1.0/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    DEPENDS ${source}
    COMMENT "Staging Forms-1.0/${name}"
    VERBATIM)
  list(APPEND forms_outputs ${output})
endforeach()
add_custom_target(form_templates DEPENDS ${forms_outputs})
add_dependencies(common_data form_templates)
install(FILES ${forms_outputs} DESTINATION ${VANTOREL_COMMON_INSTALL_DIR}/Forms-1.0)
