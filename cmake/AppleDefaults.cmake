# Defaults of a macOS build, read by project(): included before it on a Mac, and by the cross
# toolchain file (cross/macos/toolchain.cmake), which makes the target Darwin, on Linux.
if(NOT CMAKE_HOST_APPLE AND NOT CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  return()
endif()

# Sets the cache variable `name` to `value` unless the user chose it (in the cache or the
# environment variable `environment`). The value chosen here is remembered, so that a later
# change of SF_BUILD_TESTS changes it again.
function(sf_apple_default name environment value description)
  if(DEFINED ENV{${environment}})
    return()
  endif()
  if(NOT ${name} OR "${${name}}" STREQUAL "${SF_DEFAULTED_${name}}")
    set(${name} "${value}" CACHE STRING "${description}" FORCE)
    set(SF_DEFAULTED_${name} "${value}" CACHE INTERNAL "${name} as this project last chose it")
  endif()
endfunction()

if(DEFINED SF_BUILD_TESTS AND NOT SF_BUILD_TESTS)
  set(sf_tests OFF)
else()
  set(sf_tests ON)
endif()

# The oldest macOS the shipped helper runs on. The block-based NSTimer needs 10.12; 11.0 is the
# first release on Apple silicon. Without it the helper would need the build machine's macOS.
# With tests on a Mac the default is the Mac's own release: the tests link the package
# manager's GoogleTest, built for it, and a lower target warns at every link of it. The cross
# build builds its GoogleTest itself, for 11.0.
set(sf_deployment_target 11.0)
if(CMAKE_HOST_APPLE AND sf_tests)
  execute_process(COMMAND sw_vers -productVersion OUTPUT_VARIABLE sf_host_release
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE sf_sw_vers_status)
  if(sf_sw_vers_status EQUAL 0 AND sf_host_release MATCHES "^([0-9]+)(\\.([0-9]+))?")
    set(sf_deployment_target "${CMAKE_MATCH_1}.0")
    if(CMAKE_MATCH_3)
      set(sf_deployment_target "${CMAKE_MATCH_1}.${CMAKE_MATCH_3}")
    endif()
  endif()
endif()
sf_apple_default(CMAKE_OSX_DEPLOYMENT_TARGET MACOSX_DEPLOYMENT_TARGET "${sf_deployment_target}"
                 "Oldest macOS the binaries run on")

# Universal (arm64 and x86_64) only for a build without tests: the tests link GoogleTest,
# which package managers build for the Mac's own architecture alone. With tests the default is
# the host's architecture. The cross build makes one architecture at a time, arm64 unless
# chosen; scripts/mac-cross.sh merges two.
if(NOT CMAKE_HOST_APPLE)
  set(sf_architectures arm64)
elseif(sf_tests)
  set(sf_architectures "")  # the host's
else()
  set(sf_architectures "arm64;x86_64")
endif()
sf_apple_default(CMAKE_OSX_ARCHITECTURES CMAKE_OSX_ARCHITECTURES "${sf_architectures}"
                 "Architectures of the macOS build (empty: the host's)")
