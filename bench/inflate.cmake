# Inflating a large stream through the stream wrappers, against zlib's one-call uncompress.
find_package(ZLIB REQUIRED)
add_executable(inflate_bench ${CMAKE_CURRENT_LIST_DIR}/inflate_bench.cpp)
target_link_libraries(inflate_bench PRIVATE marquee_foundation ZLIB::ZLIB benchmark::benchmark)
