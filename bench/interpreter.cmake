# Whole scripts through the interpreter in process, and the same programs side by side with
# Lua 5.4 (the bench-lua target prints the ratios).
add_executable(script_bench ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp)
target_link_libraries(script_bench PRIVATE marquee_player benchmark::benchmark)
target_compile_definitions(script_bench PRIVATE MARQUEE_BENCH_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}/scripts")
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_custom_target(bench-lua
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/compare_with_lua.py $<TARGET_FILE:marquee-run>
    DEPENDS marquee-run script_bench USES_TERMINAL)
endif()
