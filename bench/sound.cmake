# Decoding 240 s of MPEG audio (Layer III at 128 kbit/s, Layer II at 192 kbit/s) to 16-bit PCM, against
# libmpg123 in the same process. The files are made by bench/make_mpeg_bench_files.sh.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123_BENCH REQUIRED IMPORTED_TARGET libmpg123)
add_executable(mpeg_bench ${CMAKE_CURRENT_LIST_DIR}/mpeg_bench.cpp)
target_link_libraries(mpeg_bench PRIVATE marquee_sound PkgConfig::MPG123_BENCH benchmark::benchmark)

# The mixer against SDL_MixAudioFormat, and the MS-ADPCM decoder against libavcodec's adpcm_ms
# (libavcodec is a benchmark-only dependency).
pkg_check_modules(SOUND_BENCH REQUIRED IMPORTED_TARGET sdl2 libavcodec libavutil)
add_executable(sound_bench ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_link_libraries(sound_bench PRIVATE marquee_sound PkgConfig::SOUND_BENCH benchmark::benchmark)
marquee_host_baseline(sound_bench)
