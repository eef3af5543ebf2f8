# 60 s of a dense 16-channel MIDI file through the sequencer's stream and the mixer, against
# fluid_synth_write_float alone with the same font; and a tracker module through the ModPlug
# stand-in and the mixer, against openmpt_module_read_interleaved_float_stereo alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH_BENCH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(OPENMPT_BENCH REQUIRED IMPORTED_TARGET libopenmpt)
add_executable(media_bench ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp)
target_link_libraries(media_bench PRIVATE marquee_platform_media PkgConfig::FLUIDSYNTH_BENCH PkgConfig::OPENMPT_BENCH
                      benchmark::benchmark)
marquee_host_baseline(media_bench)
