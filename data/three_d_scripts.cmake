# The scripts installed into documents with 3-D annotations. Each is stamped
# with its check code by the PDF layer's stamp_script tool (pdfgeo/tools/),
# and staged in the product's install folder of the build tree's prefix,
# where tests register it as the install folder.

set(three_d_scripts_outputs "")
foreach(script AnnotEvent.js DocumentLevelScripts.js)
  set(output ${VANTOREL_PRODUCT_BUILD_DIR}/${script})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_PRODUCT_BUILD_DIR}
    COMMAND stamp_script ${script} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${output}
    DEPENDS stamp_script ${CMAKE_CURRENT_SOURCE_DIR}/${script}
    COMMENT "Stamping ${script}"
    VERBATIM)
  list(APPEND three_d_scripts_outputs ${output})
endforeach()
add_custom_target(three_d_scripts DEPENDS ${three_d_scripts_outputs})
add_dependencies(common_data three_d_scripts)
install(FILES ${three_d_scripts_outputs} DESTINATION ${VANTOREL_PRODUCT_INSTALL_DIR})
