# The waiting loop's processor time and the throughput of the script event queue.
add_executable(events_bench events_bench.cpp)
target_link_libraries(events_bench PRIVATE marquee_player marquee_engine benchmark::benchmark)
