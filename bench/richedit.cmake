# The rich edit control: 1 MB of RTF streamed in against its plain text, and FindText over 1 MB
# against std::search of the same bytes.
add_executable(richedit_bench ${CMAKE_CURRENT_LIST_DIR}/richedit_bench.cpp)
target_link_libraries(richedit_bench PRIVATE marquee_platform_controls benchmark::benchmark)
