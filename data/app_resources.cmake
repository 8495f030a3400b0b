# The geo plug-in's application resources, staged in the product's install
# folder (the build tree's prefix, where tests register it, and the install
# prefix): "resource.zip" with the toolbar's and the readout's pictures, the
# HTML help books below "locale/en-US/LC_MESSAGES" (made from the README and
# docs/), and the translation catalogues compiled from locale/<language>/*.po
# into "locale/<language>/LC_MESSAGES/<domain>.mo".
find_program(MSGFMT_PROGRAM msgfmt REQUIRED)
set(app_resources_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_app_resources.py)
set(app_resources_zip ${VANTOREL_PRODUCT_BUILD_DIR}/resource.zip)
set(app_help_folder ${VANTOREL_PRODUCT_BUILD_DIR}/locale/en-US/LC_MESSAGES)
set(app_help_books ${app_help_folder}/Vantorel_Toolbar.htb ${app_help_folder}/Vantorel_Toolbar_Web.htb)
# The books' pages are made from the README's table of tools and the docs.
set(app_help_sources ${VANTOREL_ROOT}/README.md ${VANTOREL_ROOT}/docs/user-guide.md
  ${VANTOREL_ROOT}/docs/collaboration.md)
add_custom_command(
  OUTPUT ${app_resources_zip}
  COMMAND Python3::Interpreter ${app_resources_generator} resources ${VANTOREL_PRODUCT_BUILD_DIR}
  DEPENDS ${app_resources_generator} ${CMAKE_CURRENT_SOURCE_DIR}/icon_art.py
  COMMENT "Generating resource.zip"
  VERBATIM)
add_custom_command(
  OUTPUT ${app_help_books}
  COMMAND Python3::Interpreter ${app_resources_generator} helpbooks ${VANTOREL_PRODUCT_BUILD_DIR}
  DEPENDS ${app_resources_generator} ${CMAKE_CURRENT_SOURCE_DIR}/help_pages.py ${app_help_sources}
  COMMENT "Generating the help books"
  VERBATIM)

set(app_catalogues "")
file(GLOB app_po_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/locale/*/*.po)
foreach(po ${app_po_files})
  get_filename_component(domain ${po} NAME_WE)
  get_filename_component(language_folder ${po} DIRECTORY)
  get_filename_component(language ${language_folder} NAME)
  set(mo_folder ${VANTOREL_PRODUCT_BUILD_DIR}/locale/${language}/LC_MESSAGES)
  add_custom_command(
    OUTPUT ${mo_folder}/${domain}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_folder}
    COMMAND ${MSGFMT_PROGRAM} --check -o ${mo_folder}/${domain}.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} catalogue ${domain}"
    VERBATIM)
  list(APPEND app_catalogues ${mo_folder}/${domain}.mo)
  install(FILES ${mo_folder}/${domain}.mo
    DESTINATION ${VANTOREL_PRODUCT_INSTALL_DIR}/locale/${language}/LC_MESSAGES)
endforeach()

add_custom_target(app_resources DEPENDS ${app_resources_zip} ${app_help_books} ${app_catalogues})
add_dependencies(common_data app_resources)
install(FILES ${app_resources_zip} DESTINATION ${VANTOREL_PRODUCT_INSTALL_DIR})
install(FILES ${app_help_books} DESTINATION ${VANTOREL_PRODUCT_INSTALL_DIR}/locale/en-US/LC_MESSAGES)

if(VANTOREL_BUILD_TESTS)
  add_test(NAME app_resources_data
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_app_resources.py
            ${app_resources_zip} ${app_help_books})
  set_tests_properties(app_resources_data PROPERTIES LABELS data)
endif()
