# The skin archive: every file of src/skin/ packed into a zip at build time and linked into a
# program as the resource "ZIPRES" 150. Programs and tests that show skinned windows link the
# object library vn_skinresource (an object library, so its registration always runs).
file(GLOB VNMINI_SKIN_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/skin/*.xml ${PROJECT_SOURCE_DIR}/src/skin/*.png)
set(VNMINI_SKIN_ARCHIVE ${PROJECT_BINARY_DIR}/skin/skin.zip)
add_custom_command(
  OUTPUT ${VNMINI_SKIN_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/skin
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VNMINI_SKIN_ARCHIVE}
  COMMAND vnmini-skinpack ${VNMINI_SKIN_ARCHIVE} ${VNMINI_SKIN_FILES}
  DEPENDS vnmini-skinpack ${VNMINI_SKIN_FILES}
  COMMENT "Packing the skin archive"
  VERBATIM)
add_custom_target(vn_skinarchive DEPENDS ${VNMINI_SKIN_ARCHIVE})

add_library(vn_skinresource OBJECT ${PROJECT_SOURCE_DIR}/cmake/SkinResource.cpp)
target_compile_definitions(vn_skinresource PRIVATE VNMINI_SKIN_ARCHIVE="${VNMINI_SKIN_ARCHIVE}")
target_include_directories(vn_skinresource PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(vn_skinresource PRIVATE ${VNMINI_WARNINGS})
set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/SkinResource.cpp PROPERTIES OBJECT_DEPENDS ${VNMINI_SKIN_ARCHIVE})
add_dependencies(vn_skinresource vn_skinarchive)
target_link_libraries(vn_skinresource PUBLIC vn_platform)
