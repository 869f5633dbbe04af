# Install: libraries, public headers, CMake package and pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS brenic dostrel corvath corvath_common EXPORT corvathTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvath)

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
