# Cross-compiles with Debian's arm-linux-gnueabihf toolchain (g++-arm-linux-gnueabihf),
# for armhf: 32-bit Arm, hard float, Thumb-2 by default:
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
