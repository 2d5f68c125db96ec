add_executable(filelist_bench ${CMAKE_CURRENT_LIST_DIR}/filelist_bench.cpp)
target_link_libraries(filelist_bench PRIVATE morvik_ui)
