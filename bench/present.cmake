# Presenting back stores on the SDL display (SDL's dummy video driver), against a plain SDL loop.
find_package(SDL2 REQUIRED)
add_executable(present_bench ${CMAKE_CURRENT_LIST_DIR}/present_bench.cpp)
target_link_libraries(present_bench PRIVATE marquee_platform_display_sdl SDL2::SDL2 benchmark::benchmark)
marquee_host_baseline(present_bench)
