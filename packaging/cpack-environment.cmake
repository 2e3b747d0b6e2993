# Read by cpack when it runs: dpkg-shlibdeps looks for the target's
# libraries and objdump by the architecture in its environment.
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
