# Surface kernels side by side with pixman (a benchmark-only dependency).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
add_executable(surface_bench ${CMAKE_CURRENT_LIST_DIR}/surface_bench.cpp)
target_link_libraries(surface_bench PRIVATE marquee_surface PkgConfig::PIXMAN benchmark::benchmark_main)
