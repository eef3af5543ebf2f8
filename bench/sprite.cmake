# The sprite pass of a Surface's refresh against a plain SDL2 blit loop over the same sprites.
find_package(SDL2 REQUIRED)
add_executable(sprite_bench ${CMAKE_CURRENT_LIST_DIR}/sprite_bench.cpp)
target_link_libraries(sprite_bench PRIVATE marquee_player SDL2::SDL2 benchmark::benchmark)
marquee_host_baseline(sprite_bench)
