# A key typed at the end of a multi-line EDIT holding 1 MB against one holding 1 KB, with its redraw.
add_executable(edit_bench ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp)
target_link_libraries(edit_bench PRIVATE marquee_platform_controls benchmark::benchmark)
