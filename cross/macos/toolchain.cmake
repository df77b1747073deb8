# CMake toolchain file of the macOS build made on Linux: Zig's clang (cross/macos/zig-c++)
# compiles and links Mach-O executables for one architecture, against Zig's macOS libc,
# Objective-C runtime and libdispatch headers, its libSystem stubs and its libc++, and against
# the frameworks' declarations and link stubs in cross/macos/sdk/ (written here).
#
#   cmake -S . -B build-mac/arm64 --toolchain cross/macos/toolchain.cmake \
#     [-DCMAKE_OSX_ARCHITECTURES=arm64|x86_64] [-DCMAKE_OSX_DEPLOYMENT_TARGET=11.0]
#
# It is the Mac's own configuration (APPLE, SF_DESKTOP=macos, the .mm sources as Objective-C++
# with ARC); only the compiler differs. One architecture a build: scripts/mac-cross.sh builds
# both and merges them with lipo.
set(CMAKE_SYSTEM_NAME Darwin)

# The deployment target and the architecture, defaulted as for a Mac (cmake/AppleDefaults.cmake
# decides for the target; the top-level include of it did nothing, as the host is not a Mac).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/AppleDefaults.cmake)
if(NOT CMAKE_OSX_ARCHITECTURES MATCHES "^(arm64|x86_64)$")
  message(FATAL_ERROR "The macOS cross build makes one architecture, arm64 or x86_64, "
                      "not '${CMAKE_OSX_ARCHITECTURES}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_OSX_ARCHITECTURES})
if(CMAKE_OSX_ARCHITECTURES STREQUAL "arm64")
  set(sf_zig_arch aarch64)
else()
  set(sf_zig_arch x86_64)
endif()
set(sf_target ${sf_zig_arch}-macos.${CMAKE_OSX_DEPLOYMENT_TARGET})

set(sf_cross ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_C_COMPILER ${sf_cross}/zig-cc)  # for GoogleTest's project, which enables C
set(CMAKE_CXX_COMPILER ${sf_cross}/zig-c++)
set(CMAKE_OBJCXX_COMPILER ${sf_cross}/zig-c++)
foreach(language C CXX OBJCXX)
  set(CMAKE_${language}_COMPILER_TARGET ${sf_target})
endforeach()
# Zig's libc++ is built without Apple's availability markup; with it, what the deployment
# target lacks (the floating-point std::to_chars before 13.3, among others) fails here as it
# does on a Mac. The frameworks' declarations are system headers, as on a Mac.
set(sf_flags "-U_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS -iframework ${sf_cross}/sdk/Frameworks")
set(CMAKE_CXX_FLAGS_INIT "${sf_flags}")
set(CMAKE_OBJCXX_FLAGS_INIT "${sf_flags}")
set(CMAKE_C_FLAGS_INIT "-iframework ${sf_cross}/sdk/Frameworks")
# The frameworks' and libobjc's link stubs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-F ${sf_cross}/sdk/Frameworks -L ${sf_cross}/sdk/lib")

set(CMAKE_AR ${sf_cross}/zig-ar CACHE FILEPATH "Archiver of the macOS cross build" FORCE)
set(CMAKE_RANLIB ${sf_cross}/zig-ranlib CACHE FILEPATH "Archive indexer of the macOS cross build"
    FORCE)
# Wanted by CMake on every Apple build; Debian's LLVM has one that reads Mach-O.
execute_process(COMMAND llvm-config --bindir OUTPUT_VARIABLE sf_llvm_bin
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
find_program(CMAKE_INSTALL_NAME_TOOL llvm-install-name-tool HINTS ${sf_llvm_bin} REQUIRED)

# No SDK: nothing is looked up in the host's system folders.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: the cross build brings its own headers" FORCE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables cannot run here: their cases are listed when CTest runs them, on a Mac.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
