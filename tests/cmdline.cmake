morvik_add_test(cmdline_tests GUI
  SOURCES
    cmdline_parse_test.cpp
    cmdline_shutdown_test.cpp
    cmdline_countdown_test.cpp
    cmdline_headless_test.cpp
    cmdline_form_test.cpp
  LIBS morvik_ui morvik_usr morvik_platform_gui)

# The built program run as a child process, copied out of the build folder first.
morvik_add_test(cmdline_program_tests
  SOURCES cmdline_program_test.cpp
  LIBS Qt6::Core)
target_compile_definitions(cmdline_program_tests PRIVATE
  MORVIK_PROGRAM="$<TARGET_FILE:Morvik>"
  MORVIK_README="${CMAKE_BINARY_DIR}/MorvikRM.txt")
add_dependencies(cmdline_program_tests Morvik)
