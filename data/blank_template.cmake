# The blank-document template "blank.pdf" (one empty page), staged in the
# product's install folder (the build tree's prefix, where tests find it, and
# the install prefix). The plug-in builds the page views' transient marks in
# it.
set(blank_template_generator ${CMAKE_CURRENT_SOURCE_DIR}/generate_blank_pdf.py)
set(blank_template ${VANTOREL_PRODUCT_BUILD_DIR}/blank.pdf)
add_custom_command(
  OUTPUT ${blank_template}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTOREL_PRODUCT_BUILD_DIR}
  COMMAND Python3::Interpreter ${blank_template_generator} ${blank_template}
  DEPENDS ${blank_template_generator} ${CMAKE_CURRENT_SOURCE_DIR}/generate_stamps.py
  COMMENT "Generating blank.pdf"
  VERBATIM)
add_custom_target(blank_template DEPENDS ${blank_template})
add_dependencies(common_data blank_template)
install(FILES ${blank_template} DESTINATION ${VANTOREL_PRODUCT_INSTALL_DIR})

if(VANTOREL_BUILD_TESTS)
  # A missing qpdf fails both tests (the command is not found).
  find_program(QPDF_PROGRAM qpdf)
  add_test(NAME blank_template_check COMMAND ${QPDF_PROGRAM} --check ${blank_template})
  add_test(NAME blank_template_pages COMMAND ${QPDF_PROGRAM} --show-npages ${blank_template})
  set_tests_properties(blank_template_check blank_template_pages PROPERTIES LABELS data)
  set_tests_properties(blank_template_pages PROPERTIES PASS_REGULAR_EXPRESSION "^1\n$")
endif()
