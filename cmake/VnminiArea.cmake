# One static library per source area, named vn_<area>. Sources are picked up by glob so that
# adding a file needs no edit here. An area without sources yet is an interface library, so
# that other areas can already name it as a dependency.
set(VNMINI_WARNINGS -Wall -Wextra -Werror)

function(vnmini_area area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(sources)
    add_library(vn_${area} STATIC ${sources})
    target_include_directories(vn_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(vn_${area} PRIVATE ${VNMINI_WARNINGS})
    target_link_libraries(vn_${area} PUBLIC ${ARG_DEPS})
  else()
    add_library(vn_${area} INTERFACE)
    target_include_directories(vn_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vn_${area} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per area, from tests/<area>/*.cpp, each test registered with CTest.
# The sanitizer's suppressions of the font libraries' own leaks and threads, as an environment
# setting for a test (empty without sanitizers).
function(vnmini_sanitizer_environment out)
  set(setting "")
  if(VNMINI_SANITIZE MATCHES "address")
    set(setting "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  elseif(VNMINI_SANITIZE MATCHES "thread")
    set(setting "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set(${out} ${setting} PARENT_SCOPE)
endfunction()

# SUITE names a second test directory of an area (tests/<suite>, executable <suite>_tests in
# its own output directory, so that files it puts beside itself are its own); PROPERTIES are
# added to each of its tests.
function(vnmini_tests area)
  cmake_parse_arguments(ARG "" "SUITE" "DEPS;PROPERTIES" ${ARGN})
  set(suite ${area})
  if(ARG_SUITE)
    set(suite ${ARG_SUITE})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${suite}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${suite}_tests)
  add_executable(${target} ${sources})
  if(ARG_SUITE)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${suite})
  endif()
  target_compile_options(${target} PRIVATE ${VNMINI_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE vn_${area} vn_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  vnmini_sanitizer_environment(sanitizer)
  set(environment "")
  if(sanitizer)
    set(environment ENVIRONMENT ${sanitizer})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${area} ${environment} ${ARG_PROPERTIES})
endfunction()

# Adds every immediate subdirectory that has a CMakeLists.txt (tools/, bench/).
function(vnmini_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
