# Cross-compiles with Debian's arm-linux-gnueabi toolchain (g++-arm-linux-gnueabi),
# for armel: 32-bit Arm, soft float, ARMv5TE:
#   cmake -S . -B build-armel --toolchain cmake/toolchains/arm-linux-gnueabi.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
