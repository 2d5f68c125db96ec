# Reports, the text viewer, and handing folders and documents to other programs.
morvik_add_test(reports_usr_tests
  SOURCES reports_usr.cpp reports_env.cpp
  LIBS morvik_usr)
morvik_add_test(reports_ui_tests GUI
  SOURCES reports_ui.cpp reports_env.cpp
  LIBS morvik_ui Qt6::Test)
morvik_add_test(reports_window_tests GUI
  SOURCES reports_window.cpp reports_env.cpp
  LIBS morvik_ui)
