# The sprite pass of a Surface's refresh against a plain SDL2 blit loop over the same sprites, and the
# markup text of WriteLn against SDL2_ttf (a benchmark-only dependency) over the same font file.
find_package(SDL2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
add_executable(sprite_bench ${CMAKE_CURRENT_LIST_DIR}/sprite_bench.cpp)
target_link_libraries(sprite_bench PRIVATE marquee_player SDL2::SDL2 PkgConfig::SDL2_TTF benchmark::benchmark)
marquee_host_baseline(sprite_bench)
