# The installed program and its Debian package (tests/install_test.sh), against the built tree.
foreach(case layout program deb)
  add_test(NAME install_${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${case} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_${case} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
# Building the package takes a while; only one test makes it.
set_tests_properties(install_deb PROPERTIES TIMEOUT 600)
