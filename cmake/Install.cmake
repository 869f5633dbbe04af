# Install: libraries, public headers, CMake package and pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS brenic dostrel corvath corvath_grid corvath_common EXPORT corvathTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath)

# Programs: the demo and the tools. They find the libraries through the
# install's own library folder, wherever the prefix is, and need no loader
# path.
file(RELATIVE_PATH _bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_program_rpath "${CMAKE_INSTALL_LIBDIR}")
else()
  set(_program_rpath "$ORIGIN/${_bin_to_lib}")
endif()
foreach(program pathdemo pathbench map_to_bmp maze_gen)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "${_program_rpath}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Headers keep their folders, so that the same #include lines work in the
# source tree and in an install tree.
install(FILES common/path_node.h common/path_list.h common/node_table_imports.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath/common)
install(FILES heap/heap_exports.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath/heap)
install(FILES pathfinding/pathfinding_exports.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath/pathfinding)
install(FILES grid/corvath_grid.h grid/corvath_grid.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath/grid)

# The grid API's version macros are the package's version: one number for
# the header, the library file, the CMake package and both pkg-config files.
file(STRINGS grid/corvath_grid.h _grid_version_lines REGEX "^#define CORVATH_GRID_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
set(_grid_version "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "CORVATH_GRID_VERSION_${part} ([0-9]+)" _ "${_grid_version_lines}")
  list(APPEND _grid_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN _grid_version "." _grid_version)
string(REGEX MATCH "CORVATH_GRID_VERSION_STRING \"([^\"]*)\"" _ "${_grid_version_lines}")
if(NOT _grid_version STREQUAL PROJECT_VERSION OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "grid/corvath_grid.h says version ${_grid_version} (string \"${CMAKE_MATCH_1}\"), "
    "the project ${PROJECT_VERSION}: change both together")
endif()

install(EXPORT corvathTargets NAMESPACE corvath::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/corvath)
configure_package_config_file(cmake/corvathConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/corvathConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/corvath)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/corvathConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvathConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/corvathConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/corvath)

# The pkg-config files find the prefix relative to themselves, so that the
# install tree can be moved, whatever depth the library folder has.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CORVATH_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" _pc_to_prefix "${_pc_to_prefix}")
  set(CORVATH_PC_PREFIX "\${pcfiledir}/${_pc_to_prefix}")
endif()
foreach(pc corvath corvath_grid)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
