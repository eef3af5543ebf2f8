# Starting and reaping /bin/true through CreateProcess and GetExitCodeProcess, against posix_spawn
# with waitpid in the same run.
add_executable(process_bench ${CMAKE_CURRENT_LIST_DIR}/process_bench.cpp)
target_link_libraries(process_bench PRIVATE marquee_platform_system benchmark::benchmark)
marquee_host_baseline(process_bench)
