# A text round trip between a library player and a library server of one process over loopback
# TCP, against a plain TCP ping-pong of the same bytes between two sockets with poll().
add_executable(vyx_bench ${CMAKE_CURRENT_LIST_DIR}/vyx_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/vyx_bench_library.cpp)
target_link_libraries(vyx_bench PRIVATE marquee_net marquee_player benchmark::benchmark)
marquee_host_baseline(vyx_bench)
