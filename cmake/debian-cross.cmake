# Shared by the toolchain files beside it: cross-builds for a Debian target
# from Debian's multi-arch packages. The target's compilers and libraries
# carry its GNU triplet; Qt's moc, uic and rcc are the build machine's own;
# the target's programs, the tests among them, run under qemu's user-mode
# emulation, which finds the target's loader and libraries where multi-arch
# installs them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${SITESCHEDULER_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SITESCHEDULER_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${SITESCHEDULER_QEMU})

# Qt's host tools are looked up in the build machine's own multi-arch folder.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake)
