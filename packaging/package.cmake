# A Debian package of what `cmake --install` installs, for the architecture
# the build is for: `cpack` in the build folder writes
# sitescheduler_VERSION_ARCH.deb. Its dependencies are read off the binaries
# by dpkg-shlibdeps, so that they follow whichever Qt the build links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sitescheduler)
set(CPACK_PACKAGE_VENDOR "Site Scheduler")
set(CPACK_PACKAGE_CONTACT "Site Scheduler developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-first scheduler of work events on a construction site")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick an event type, a day and the start and end hours; the day's events are listed under Today and a calendar marks every day that holds events in green.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQLite driver, which keeps the schedule, is a plug-in loaded at run
# time: the scan of the program's libraries does not see it.
if(SITESCHEDULER_QT5)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt5sql5-sqlite)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
endif()
# The kiosk's user is made, and systemd told of its unit, when the package
# is installed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package's architecture is the target's, which differs from the build
# machine's when cross-building.
execute_process(COMMAND dpkg-architecture -qDEB_HOST_ARCH -t ${CMAKE_LIBRARY_ARCHITECTURE}
                OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-environment.cmake)
include(CPack)
