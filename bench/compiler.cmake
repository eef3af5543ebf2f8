# Compiling a generated 1 MB script through the tokenizer and the parser.
add_executable(compiler_bench ${CMAKE_CURRENT_LIST_DIR}/compiler_bench.cpp)
target_link_libraries(compiler_bench PRIVATE marquee_engine benchmark::benchmark)
