# Value arithmetic, text appending and array filling on script values.
add_executable(values_bench ${CMAKE_CURRENT_LIST_DIR}/values_bench.cpp)
target_link_libraries(values_bench PRIVATE marquee_engine benchmark::benchmark)
