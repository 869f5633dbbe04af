# Warnings and sanitizers travel through an INTERFACE target, never through
# global flags, so that a parent project embedding us keeps its own.
add_library(corvath_compile_options INTERFACE)
target_compile_options(corvath_compile_options INTERFACE
  -Wall -Wextra -Werror
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  # g++ 12 reports std::string copies at -O3 as overlapping memcpy
  # (a false positive of its restrict analysis).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  # Calls into the sibling libraries go straight through the GOT.
  -fno-plt)

if(CORVATH_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Sanitizers apply to every target of the tree (including third-party
  # code built here), so they are set directory-wide on purpose.
  add_compile_options(${_san})
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVATH_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Helper for our own targets: warnings on, C++20.
function(corvath_target_defaults target)
  target_link_libraries(${target} PRIVATE corvath_compile_options)
  target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()
