# The software video player decoding 640 x 480 AVI files into a 32-bit Surface, set beside the
# ffmpeg program's own single-threaded decoding of the same files by bench/video_bench.sh.
add_executable(video_bench ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp)
target_link_libraries(video_bench PRIVATE marquee_media)
