# Per-target build settings: warnings as errors and the optional sanitizers. Applied with
# sf_configure_target() so that nothing is set globally.

set(SF_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (with undefined) or 'thread'")
set_property(CACHE SF_SANITIZE PROPERTY STRINGS "" address thread)

# The libFuzzer targets under tests/fuzz. They need clang, and the code they drive is built
# with ASan and UBSan and with the coverage the fuzzer steers by.
option(SF_FUZZ "Build the libFuzzer targets (clang, with -DSF_SANITIZE=address)" OFF)
if(SF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SF_FUZZ=ON needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT SF_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "SF_FUZZ=ON needs -DSF_SANITIZE=address")
  endif()
endif()

# The warnings every target is built with (GCC and clang), the macOS backend's included. They
# are errors only with SF_WERROR, which the project's own scripts and CI turn on: a compiler
# newer than the code finds new ones, and a user's or a packager's build must not stop there.
option(SF_WERROR "Treat warnings as errors (on in scripts/ and CI)" OFF)
set(SF_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor)
if(SF_WERROR)
  list(APPEND SF_WARNINGS -Werror)
endif()

function(sf_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE ${SF_WARNINGS})
  endif()
  if(SF_SANITIZE STREQUAL "address")
    set(flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
              -fno-omit-frame-pointer)
  elseif(SF_SANITIZE STREQUAL "thread")
    set(flags -fsanitize=thread -fno-omit-frame-pointer)
  endif()
  if(flags)
    target_compile_options(${target} PRIVATE ${flags})
    target_link_options(${target} PRIVATE ${flags})
  endif()
  if(SF_FUZZ)
    # Coverage only; the fuzzer runtime is linked by the fuzz targets alone.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The helper and the probe, as they ship. On Apple platforms a Release build links them without
# the debug map (the stabs that name every object file and source by its path on the build
# machine) and without the code nothing reaches. The linker does it, not a strip afterwards:
# its ad-hoc signature then covers the file as shipped, and Apple silicon runs an arm64
# executable only when every page matches that signature.
function(sf_configure_shipped_executable target)
  if(APPLE)
    target_link_options(${target} PRIVATE "$<$<CONFIG:Release,MinSizeRel>:LINKER:-S,-dead_strip>")
  endif()
endfunction()
