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

configure_file(cmake/corvath.pc.in ${CMAKE_CURRENT_BINARY_DIR}/corvath.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvath.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
