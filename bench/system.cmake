# The file side against plain system calls: a durable registry write against writing the same
# store bytes through a temporary file (and, for information, SQLite in WAL mode with full
# synchronisation), Disk.CopyFile against a 128 KiB read/write loop, and a recursive
# Disk.ListFiles against nftw.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(SQLITE3 IMPORTED_TARGET sqlite3)
endif()
add_executable(system_bench ${CMAKE_CURRENT_LIST_DIR}/system_bench.cpp)
target_link_libraries(system_bench PRIVATE marquee_system marquee_player benchmark::benchmark)
if(SQLITE3_FOUND)
  target_link_libraries(system_bench PRIVATE PkgConfig::SQLITE3)
  target_compile_definitions(system_bench PRIVATE MARQUEE_BENCH_SQLITE=1)
endif()
