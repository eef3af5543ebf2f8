# The GDI layer's transfers and fills on 1920 x 1080 x 32 DIB sections, beside memcpy and pixman.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_executable(gdi_bench ${CMAKE_CURRENT_LIST_DIR}/gdi_bench.cpp)
target_link_libraries(gdi_bench PRIVATE marquee_platform_gdi PkgConfig::PIXMAN benchmark::benchmark)
