morvik_add_test(measure_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/measure_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/measure_search_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/measure_count_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/measure_list_test.cpp
  LIBS morvik_measure morvik_ui GTest::gtest_main)
