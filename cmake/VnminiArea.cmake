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
function(vnmini_tests area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${area}_tests ${sources})
  target_compile_options(${area}_tests PRIVATE ${VNMINI_WARNINGS})
  target_include_directories(${area}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${area}_tests PRIVATE vn_${area} vn_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  set(environment "")
  if(VNMINI_SANITIZE MATCHES "address")
    set(environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  gtest_discover_tests(${area}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${area} ${environment})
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
