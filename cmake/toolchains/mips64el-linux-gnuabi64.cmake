# Cross-compiles with Debian's mips64el-linux-gnuabi64 toolchain
# (g++-mips64el-linux-gnuabi64), for mips64el: MIPS64r2, the n64 ABI:
#   cmake -S . -B build-mips64el --toolchain cmake/toolchains/mips64el-linux-gnuabi64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)
