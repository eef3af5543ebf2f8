# The window manager and the desktop: composing, the message queue, cross-thread sends and a run
# of timers and moves under the manual clock, each beside what it is measured against.
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_link_libraries(display_bench PRIVATE marquee_platform_window benchmark::benchmark)
