morvik_add_test(cmdline_tests GUI
  SOURCES
    cmdline_parse_test.cpp
    cmdline_shutdown_test.cpp
    cmdline_countdown_test.cpp
    cmdline_headless_test.cpp
    cmdline_form_test.cpp
  LIBS morvik_ui morvik_usr morvik_platform_gui)
