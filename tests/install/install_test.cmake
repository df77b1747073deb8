# Installs the build into PREFIX, checks that exactly the helper, the probe and the client
# library with its headers arrive where they belong, and runs the helper and the probe from
# there. PREFIX is removed before and after.

function(fail message)
  file(REMOVE_RECURSE "${PREFIX}")
  message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}): ${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "${BINDIR}/settings-follower-probe" "${LIBEXECDIR}/settings-follower"
  "${LIBDIR}/libsettings_follower_client.a" "${INCLUDEDIR}/settings_follower/client.h"
  "${INCLUDEDIR}/settings_follower/events.h")
list(SORT expected)
if(NOT installed STREQUAL expected)
  fail("installed [${installed}], expected [${expected}]")
endif()

# The installed helper checks its command line like the built one: no arguments, the usage
# message and status 2.
execute_process(COMMAND "${PREFIX}/${LIBEXECDIR}/settings-follower"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 10)
set(usage "Expected an existing --app-bundle and --permission screen|accessibility\n")
if(NOT status EQUAL 2 OR NOT output STREQUAL "" OR NOT error STREQUAL usage)
  fail("installed helper: status ${status}, output '${output}', error '${error}'")
endif()

# The installed probe runs without a display and prints its report, ending in the tick.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY
    "${PREFIX}/${BINDIR}/settings-follower-probe" --parent-pid 1
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 20)
if(NOT status EQUAL 0 OR NOT error STREQUAL "" OR NOT output MATCHES "\n  \"tick\": {\"parentPid\":1,")
  fail("installed probe: status ${status}, output '${output}', error '${error}'")
endif()

# A probe command line it does not understand: its usage message and status 2.
set(probe_usage "usage: settings-follower-probe [--parent-pid <pid>]\n")
foreach(arguments "--parent-pid;12x" "--parent-pid" "--verbose" "--parent-pid;1;extra")
  execute_process(COMMAND "${PREFIX}/${BINDIR}/settings-follower-probe" ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 10)
  if(NOT status EQUAL 2 OR NOT output STREQUAL "" OR NOT error STREQUAL probe_usage)
    fail("probe ${arguments}: status ${status}, output '${output}', error '${error}'")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
