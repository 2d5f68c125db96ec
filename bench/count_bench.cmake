add_executable(count_bench ${CMAKE_CURRENT_LIST_DIR}/count_bench.cpp)
target_link_libraries(count_bench PRIVATE morvik_measure Qt6::Widgets)
