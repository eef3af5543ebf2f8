# The LISTBOX control: filling a sorted list beside a std::multiset with the same comparison.
add_executable(listbox_bench ${CMAKE_CURRENT_LIST_DIR}/listbox_bench.cpp)
target_link_libraries(listbox_bench PRIVATE marquee_platform_controls benchmark::benchmark)
