# corvath_shared_library(<name> EXPORTS <file> SOURCES ... [DEPENDS <our shared libs>])
#
# Builds <name> from one set of objects, used twice:
#   <name>           the shared library; a linker version script built from
#                    <file> (one exported name per line) keeps every other
#                    symbol local, on top of hidden default visibility;
#   <name>_internal  the same objects as an OBJECT library, which the unit
#                    tests link directly (through corvath_testing) so that
#                    they can reach internal state and the pools' failure
#                    switches.
function(corvath_shared_library name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;OBJECTS;DEPENDS" ${ARGN})
  add_library(${name}_internal OBJECT ${ARG_SOURCES})
  corvath_target_defaults(${name}_internal)
  # The export macros key on <name>_EXPORTS, which CMake sets only for the
  # shared target; these objects are that target's objects.
  target_compile_definitions(${name}_internal PRIVATE ${name}_EXPORTS)
  target_include_directories(${name}_internal PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_link_libraries(${name}_internal PUBLIC memory_pool message_box)
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(${name}_internal PUBLIC ${dep}_internal)
  endforeach()
  foreach(objects ${ARG_OBJECTS})
    target_link_libraries(${name}_internal PUBLIC ${objects})
  endforeach()

  set_property(GLOBAL APPEND PROPERTY CORVATH_INTERNAL_OBJECTS $<TARGET_OBJECTS:${name}_internal>)
  # The WebAssembly build links these objects into the playground's module.
  if(CORVATH_WASM)
    return()
  endif()

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(STRINGS ${ARG_EXPORTS} names REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  list(JOIN names ";\n    " body)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${body};\n  local:\n    *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_EXPORTS})

  set(extra_objects)
  foreach(objects ${ARG_OBJECTS})
    list(APPEND extra_objects $<TARGET_OBJECTS:${objects}>)
  endforeach()
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_internal> ${extra_objects})
  add_library(corvath::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${script}
    # Installed libraries find each other beside themselves, wherever the
    # tree is put.
    INSTALL_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
  # The sanitizers' runtimes are linked into the programs, not the libraries.
  if(NOT CORVATH_SANITIZE AND NOT CORVATH_SANITIZE_THREAD)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/corvath>)
  target_link_libraries(${name} PRIVATE memory_pool message_box PUBLIC ${ARG_DEPENDS})
endfunction()

# corvath_testing: everything the unit tests need to run the three libraries
# in-process with access to their internals. Call after all libraries exist.
function(corvath_make_testing_target)
  get_property(objects GLOBAL PROPERTY CORVATH_INTERNAL_OBJECTS)
  add_library(corvath_testing INTERFACE)
  target_sources(corvath_testing INTERFACE ${objects})
  target_include_directories(corvath_testing INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvath_testing INTERFACE memory_pool message_box)
endfunction()
