# A foreground download of a 256 MiB file from a loopback server, copy to the destination
# included, against `curl -s -o FILE` of the same URL from the same server.
add_executable(net_bench ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp)
target_link_libraries(net_bench PRIVATE marquee_net marquee_player benchmark::benchmark)
marquee_host_baseline(net_bench)
