morvik_add_test(platform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/platform_files_test.cpp
  LIBS morvik_platform_gui
  GUI)
