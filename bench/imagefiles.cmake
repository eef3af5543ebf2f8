# Decoding a large PNG and JPEG through the image codec, against each library's own decode.
add_executable(imagefiles_bench ${CMAKE_CURRENT_LIST_DIR}/imagefiles_bench.cpp)
target_link_libraries(imagefiles_bench PRIVATE marquee_imagefiles benchmark::benchmark)
