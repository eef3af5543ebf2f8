# Opening a 50 MB application container and inflating every element, against zlib's uncompress
# of the same packed blocks.
find_package(ZLIB REQUIRED)
add_executable(container_bench ${CMAKE_CURRENT_LIST_DIR}/container_bench.cpp)
target_link_libraries(container_bench PRIVATE marquee_player ZLIB::ZLIB benchmark::benchmark)
