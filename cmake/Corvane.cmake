# Build helpers shared by every folder.

# Warnings for our own code.
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE -Wall -Wextra)
if(CORVANE_WERROR)
  target_compile_options(corvane_warnings INTERFACE -Werror)
endif()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVANE_FUZZ)
  # A finding stops the run and saves its input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# corvane_sources(<var> <dir>): the .cpp files of a folder (not its test/).
function(corvane_sources var dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${var} ${_src} PARENT_SCOPE)
endfunction()

# corvane_add_tests(<name> <dir> <label> <libs...>): one GoogleTest executable
# from <dir>/test/*.cpp, registered with CTest under <label>.
function(corvane_add_tests name dir label)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/test/*.cpp)
  if(NOT _tests OR NOT CORVANE_TESTS)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock corvane_warnings)
  # testsupport: helpers, used only by tests, that run deliverables as a user would
  target_include_directories(${name} PRIVATE ${dir}/test ${PROJECT_SOURCE_DIR}/testsupport)
  target_compile_definitions(${name} PRIVATE CORVANE_TEST_DATA_DIR="${dir}/test/data"
                                             CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # CORVANE_TEST_TIMEOUT_<name>: seconds each of its tests may take, over
  # ctest's --timeout (the main job under a sanitizer takes minutes).
  set(_props LABELS ${label})
  if(DEFINED CORVANE_TEST_TIMEOUT_${name})
    list(APPEND _props TIMEOUT ${CORVANE_TEST_TIMEOUT_${name}})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${_props}
    DISCOVERY_TIMEOUT 60)
endfunction()

# corvane_extra_links(<bench-or-fuzz target> <libs...>): what a bench/*.cpp or
# fuzz/*.cpp target links beyond the default set (its name without extension).
function(corvane_extra_links target)
  set_property(GLOBAL APPEND PROPERTY CORVANE_LINKS_${target} ${ARGN})
endfunction()
