# A 640 x 480, 30 fps movie played frame by frame into a 32-bit GWorld by the movie library (decode,
# draw into the GWorld, and the refresh's copy of its pixels), against the ffmpeg program decoding
# the same file with one thread.
add_executable(qtime_bench ${CMAKE_CURRENT_LIST_DIR}/qtime_bench.cpp)
target_link_libraries(qtime_bench PRIVATE marquee_platform_media benchmark::benchmark)
marquee_host_baseline(qtime_bench)
