# The GDI text calls side by side with a plain FreeType loop and SDL2_ttf (a benchmark-only
# dependency) over the same font file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
find_package(Freetype REQUIRED)
add_executable(text_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp)
target_link_libraries(text_bench PRIVATE marquee_platform_gdi Freetype::Freetype PkgConfig::SDL2_TTF
                      benchmark::benchmark)
