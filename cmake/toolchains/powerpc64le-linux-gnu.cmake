# Cross-compiles with Debian's powerpc64le-linux-gnu toolchain (g++-powerpc64le-linux-gnu):
#   cmake -S . -B build-powerpc64le --toolchain cmake/toolchains/powerpc64le-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_C_COMPILER powerpc64le-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc64le-linux-gnu-g++)
