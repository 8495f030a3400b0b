# The markup plug-in's button and item pictures, staged in the icons folder
# beside the module in the build tree's and the installed plug-ins folder.
set(markup_icons_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_markup_icons.py)
set(markup_icons_folder ${VANTOREL_BUILD_PREFIX_DIR}/${VANTOREL_PLUGINS_INSTALL_DIR}/pinlore/icons)
set(markup_icons "")
foreach(number RANGE 102 119)
  list(APPEND markup_icons ${markup_icons_folder}/${number}.bmp)
endforeach()
add_custom_command(
  OUTPUT ${markup_icons}
  COMMAND Python3::Interpreter ${markup_icons_generator} ${markup_icons_folder}
  DEPENDS ${markup_icons_generator} ${CMAKE_CURRENT_SOURCE_DIR}/icon_art.py
  COMMENT "Generating the markup icons"
  VERBATIM)
add_custom_target(markup_icons DEPENDS ${markup_icons})
add_dependencies(common_data markup_icons)
install(FILES ${markup_icons} DESTINATION ${VANTOREL_PLUGINS_INSTALL_DIR}/pinlore/icons)

if(VANTOREL_BUILD_TESTS)
  # The pictures of both plug-ins and of the inbox indicator, as GTK reads
  # them, and their drawings at 16, 20 and 24 pixels.
  add_test(NAME icon_pictures_data
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_icon_pictures.py
            ${VANTOREL_PRODUCT_BUILD_DIR}/resource.zip ${markup_icons_folder})
  set_tests_properties(icon_pictures_data PROPERTIES LABELS data)
endif()
