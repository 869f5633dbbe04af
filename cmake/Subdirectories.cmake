# corvath_add_subdirectories(<folder>...)
# Adds the named folders of the current one, in the order given. A folder
# there with a CMakeLists.txt that is not named stops the configuration,
# so that a new folder cannot be left out unnoticed.
function(corvath_add_subdirectories)
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file ${present})
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT folder IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} has a CMakeLists.txt but is not listed in "
        "${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
  foreach(folder ${ARGN})
    add_subdirectory(${folder})
  endforeach()
endfunction()
