# Processor time of idle message waits, and the cross-thread SendMessage round trip.
add_executable(platform_idle_bench ${CMAKE_CURRENT_LIST_DIR}/platform_idle_bench.cpp)
target_link_libraries(platform_idle_bench PRIVATE marquee_platform_window benchmark::benchmark)
