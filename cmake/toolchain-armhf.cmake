# 32-bit ARM Debian with hardware floating point (armhf):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SITESCHEDULER_TRIPLET arm-linux-gnueabihf)
set(SITESCHEDULER_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
