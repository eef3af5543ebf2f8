# The script Window: a full repaint beside a memcpy of its Surface, and replayed mouse moves beside
# the same handler called from a script loop.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE marquee_player marquee_gui marquee_engine benchmark::benchmark)
