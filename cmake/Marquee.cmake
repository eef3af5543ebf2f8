# Shared build helpers: warnings, sanitizers, one library and one test program per area.

add_library(marquee_options INTERFACE)
target_include_directories(marquee_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(marquee_options INTERFACE -Wall -Wextra)
if(MARQUEE_WERROR)
  target_compile_options(marquee_options INTERFACE -Werror)
endif()
if(MARQUEE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARQUEE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
find_package(Threads REQUIRED)

# Every test sees the project's own font configuration, not the machine's.
set(MARQUEE_TEST_FONTCONFIG ${PROJECT_SOURCE_DIR}/tests/fonts/fonts.conf)
set(MARQUEE_TEST_ENVIRONMENT "FONTCONFIG_FILE=${MARQUEE_TEST_FONTCONFIG}")

# marquee_area(NAME <target> [DEPS <targets...>])
# Builds every *.cpp of the current folder (and of the SUBDIRS named) into the static library <target>, and every
# tests/*.cpp into the GoogleTest program <target>_tests registered with CTest.
function(marquee_area)
  cmake_parse_arguments(A "" "NAME" "DEPS;TEST_DEPS;SUBDIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB lib_sources CONFIGURE_DEPENDS ${patterns})
  if(lib_sources)
    add_library(${A_NAME} STATIC ${lib_sources})
    target_link_libraries(${A_NAME} PUBLIC marquee_options ${A_DEPS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_link_libraries(${A_NAME} INTERFACE marquee_options ${A_DEPS})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_executable(${A_NAME}_tests ${test_sources})
    target_link_libraries(${A_NAME}_tests PRIVATE ${A_NAME} ${A_TEST_DEPS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${A_NAME}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
      PROPERTIES LABELS ${A_NAME} ENVIRONMENT "${MARQUEE_TEST_ENVIRONMENT}")
  endif()
endfunction()

# marquee_link_at_start(<target> <libraries...>)
# The libraries that <target> opens when first needed are linked as well in the sanitizer and fuzz
# builds, where the loader then finds them already there. The leak checker of these sanitizers can
# crash scanning the dynamic TLS of libraries opened after start (libasound and libsystemd come in
# under SDL2, FluidSynth and espeak-ng), and a library initialised on a thread that ends before the
# check leaves that thread's data behind (libsrt under FFmpeg); linked, their TLS is static and
# their set-up runs on the main thread. The normal build keeps them out of the programs.
if(MARQUEE_SANITIZE OR MARQUEE_TSAN OR MARQUEE_FUZZ)
  set(MARQUEE_LAZY_LIBRARIES_LINKED ON)
else()
  set(MARQUEE_LAZY_LIBRARIES_LINKED OFF)
endif()
function(marquee_link_at_start target)
  if(MARQUEE_LAZY_LIBRARIES_LINKED)
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# marquee_start_link_options(<program>)
# A program's start is mostly the loader binding symbols: C++'s run-time library alone asks for
# about 1,700 look-ups across the process's libraries at every start. The normal build links it
# into the programs, where the linker binds those references once (the sanitizer builds keep the
# shared one: their run-times expect to intercept it). The programs' own relative relocations
# (about 8,000 addresses fixed for where the program was placed) are packed into a bitmap table of
# a few KiB instead of a 270 KiB list that the loader reads page by page at every start.
function(marquee_start_link_options target)
  if(NOT MARQUEE_SANITIZE AND NOT MARQUEE_TSAN AND NOT MARQUEE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -static-libstdc++ -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# marquee_soname_definitions(<target> <shared library files...>)
# Gives the INTERFACE library <target> a definition <NAME>_SONAME="<soname>" for each file, read
# from the file itself (libavcodec.so -> AVCODEC_SONAME="libavcodec.so.59"), for the back-ends that
# open their libraries by soname the first time a feature needs them (platform/base/lazy_library.h).
function(marquee_soname_definitions target)
  foreach(file IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
    string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
    if(failed OR NOT found)
      message(FATAL_ERROR "No soname found in ${file}")
    endif()
    set(soname ${CMAKE_MATCH_1})
    string(REGEX REPLACE "^lib" "" stem ${soname})
    string(REGEX REPLACE "\\.so(\\..*)?$" "" stem ${stem})
    string(TOUPPER ${stem} stem)
    string(MAKE_C_IDENTIFIER ${stem} stem)
    target_compile_definitions(${target} INTERFACE ${stem}_SONAME="${soname}")
  endforeach()
endfunction()

# A benchmark that compares the player with the host's own calls makes those calls itself: it is
# left out of the rule. Its sources say so in a line "// host-baseline: ..." (tools/check-includes).
function(marquee_host_baseline target)
  set_property(TARGET ${target} PROPERTY MARQUEE_HOST_BASELINE ON)
endfunction()

# The libraries and programs of the whole build, every folder's, in OUT.
function(marquee_compiled_targets out)
  set(found "")
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        list(APPEND found ${target})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The include rule as a compile error: every C++ file of a target outside platform/ (and outside the
# fuzz targets, which compile the platform's sources again) has cmake/no_host_calls.h included
# first, which poisons the C library's and the system's file, time and process calls. Test
# programs and benchmarks get the variant that reads their framework's headers before poisoning.
function(marquee_forbid_host_calls)
  marquee_compiled_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(baseline ${target} MARQUEE_HOST_BASELINE)
    if(baseline)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source_dir})
    if(where MATCHES "^(platform|fuzz)(/|$)")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(variant "")
    if(links MATCHES "GTest::")
      list(APPEND variant MARQUEE_POISON_TEST_HEADERS)
    endif()
    if(links MATCHES "benchmark::")
      list(APPEND variant MARQUEE_POISON_BENCH_HEADERS)
    endif()
    foreach(define IN LISTS variant)
      target_compile_definitions(${target} PRIVATE ${define})
    endforeach()
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/no_host_calls.h>")
  endforeach()
endfunction()

# GCC 12 reports -Wrestrict and -Warray-bounds inside std::string and std::vector where nothing is
# wrong ("text" + std::to_string(n), a one-character assignment, an insert at the end) once it
# inlines deeply, as the Release build does. In the files where it does, those two stay warnings
# under MARQUEE_WERROR; everywhere else, and with other compilers, they stay errors.
set(MARQUEE_GCC12_FALSE_POSITIVES
  bench/container_bench.cpp
  engine/tests/compiler_test_support.cpp
  engine/tests/events_refresh_test.cpp
  platform/gdi/tests/regions_test.cpp
  platform/system/crash_tests/durability_test.cpp
  platform/system/path_map.cpp
  system/file_class.cpp
  tools/image/main.cpp
  tools/pack/tests/pack_tool_test.cpp
  tools/pack/tests/player_image_test.cpp
  tools/run/main.cpp)

function(marquee_tolerate_gcc12_false_positives)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
    return()
  endif()
  marquee_compiled_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
      if(relative IN_LIST MARQUEE_GCC12_FALSE_POSITIVES)
        set_property(SOURCE ${absolute} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                     -Wno-error=restrict -Wno-error=array-bounds)
      endif()
    endforeach()
  endforeach()
endfunction()
