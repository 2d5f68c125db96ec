morvik_add_test(ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_figures_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ui_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ui_pass_test.cpp
  LIBS morvik_ui
  GUI)
