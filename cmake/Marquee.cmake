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
