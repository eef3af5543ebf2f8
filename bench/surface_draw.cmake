# The Surface's drawing beside its anchors: brush-form rectangles against FillRect, gradients against
# pixman's linear gradient, flood fill against pixman_fill, and the refresh of scattered changed
# rectangles against one BitBlt of the whole surface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_executable(surface_draw_bench ${CMAKE_CURRENT_LIST_DIR}/surface_draw_bench.cpp)
target_link_libraries(surface_draw_bench PRIVATE marquee_graphics PkgConfig::PIXMAN benchmark::benchmark)
