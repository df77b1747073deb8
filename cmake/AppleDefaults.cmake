# Defaults of a macOS build, read by project(): included before it.
if(NOT CMAKE_HOST_APPLE)
  return()
endif()

# The oldest macOS the shipped helper runs on. The block-based NSTimer needs 10.12; 11.0 is the
# first release on Apple silicon. Without it the helper would need the build machine's macOS.
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET AND NOT DEFINED ENV{MACOSX_DEPLOYMENT_TARGET})
  set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0 CACHE STRING "Oldest macOS the binaries run on" FORCE)
endif()

# Universal (arm64 and x86_64) only for a build without tests: the tests link GoogleTest,
# which package managers build for the Mac's own architecture alone. With tests the default is
# the host's architecture. A choice of the user's (cache or environment) always stands; the
# value chosen here is remembered so that switching SF_BUILD_TESTS later changes it again.
set(sf_universal "arm64;x86_64")
if(NOT DEFINED ENV{CMAKE_OSX_ARCHITECTURES}
   AND (NOT CMAKE_OSX_ARCHITECTURES
        OR CMAKE_OSX_ARCHITECTURES STREQUAL "${SF_DEFAULTED_OSX_ARCHITECTURES}"))
  if(DEFINED SF_BUILD_TESTS AND NOT SF_BUILD_TESTS)
    set(sf_architectures "${sf_universal}")
  else()
    set(sf_architectures "")  # the host's
  endif()
  set(CMAKE_OSX_ARCHITECTURES "${sf_architectures}" CACHE STRING
      "Architectures of the macOS build (empty: the host's)" FORCE)
  set(SF_DEFAULTED_OSX_ARCHITECTURES "${sf_architectures}" CACHE INTERNAL
      "CMAKE_OSX_ARCHITECTURES as this project last chose it")
endif()
