# What an install holds besides the binaries, and the archive made of it:
#   share/doc/settings-follower/  the license, the README and the changelog;
#   lib/cmake/SettingsFollower/   the CMake package of the targets in the export set
#                                 SettingsFollowerTargets, named SettingsFollower::<target>,
#                                 with its version;
#   CPack                         settings-follower-<version>-<system>-<processor>.tar.gz of
#                                 the same install (scripts/release.sh).
# A target joins the package with one line: install(TARGETS <target> EXPORT
# SettingsFollowerTargets ...), as the helper does in the top-level CMakeLists.txt.
include(CMakePackageConfigHelpers)

install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(sf_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SettingsFollower)
install(EXPORT SettingsFollowerTargets NAMESPACE SettingsFollower:: DESTINATION ${sf_package_dir})
configure_package_config_file(cmake/SettingsFollowerConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/SettingsFollowerConfig.cmake
                              INSTALL_DESTINATION ${sf_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SettingsFollowerConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SettingsFollowerConfig.cmake
              ${PROJECT_BINARY_DIR}/SettingsFollowerConfigVersion.cmake
        DESTINATION ${sf_package_dir})

if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VENDOR "The settings-follower authors")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Helper process that tells its parent where a guidance panel goes beside the Settings window")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" sf_system)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${sf_system})
  include(CPack)
endif()
