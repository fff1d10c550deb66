# The C compiler for the benchmark's floors, which are C. The benchmark is
# optional, so nothing here stops configuration: where no C compiler can
# link a C program under the build's flags, it is left out, in one line.
#
# Unless CC or CMAKE_C_COMPILER names one, it is the C compiler that
# matches the C++ compiler (clang-16 for clang++-16, gcc-12 for g++-12),
# so that flags only that compiler takes (-fuse-ld=lld-16, say) reach a
# compiler that takes them. Sets bench_c_compiler_links.

set(bench_c_compiler_links FALSE)
get_filename_component(cxx_name "${CMAKE_CXX_COMPILER}" NAME)
if(NOT DEFINED CMAKE_C_COMPILER AND NOT DEFINED ENV{CC}
   AND cxx_name MATCHES "^(|.*-)(clang\\+\\+|g\\+\\+|c\\+\\+)(-[0-9.]+|)$")
  string(REPLACE "clang++" "clang" c_name "${cxx_name}")
  string(REPLACE "g++" "gcc" c_name "${c_name}")
  string(REPLACE "c++" "cc" c_name "${c_name}")
  get_filename_component(cxx_directory "${CMAKE_CXX_COMPILER}" DIRECTORY)
  set(matching "${cxx_directory}/${c_name}")
  if(EXISTS "${matching}")
    set(CMAKE_C_COMPILER "${matching}" CACHE FILEPATH "C compiler, for the benchmark")
  endif()
endif()
include(CheckLanguage)
check_language(C)
if(NOT CMAKE_C_COMPILER)
  message(STATUS "joinpath: no benchmark: no C compiler was found")
  return()
endif()
# A C++ compiler named for its target, as CMake documents for
# cross-compiling, names the C compiler's target too, unless the C
# compiler has one of its own: the floors are for the program's machine.
if(CMAKE_CXX_COMPILER_TARGET AND NOT DEFINED CMAKE_C_COMPILER_TARGET)
  set(CMAKE_C_COMPILER_TARGET ${CMAKE_CXX_COMPILER_TARGET})
endif()
set(c_target_option "")
if(CMAKE_C_COMPILER_TARGET AND CMAKE_CXX_COMPILE_OPTIONS_TARGET)
  set(c_target_option "${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_C_COMPILER_TARGET}")
endif()

# enable_language(C) would stop configuration where the compiler cannot
# link under these flags, so the C runtime floor is linked first, as the
# benchmark links it.
if(DEFINED CMAKE_C_FLAGS)
  set(c_flags "${CMAKE_C_FLAGS}")
else()
  set(c_flags "$ENV{CFLAGS}")
endif()
set(link_flags "${CMAKE_EXE_LINKER_FLAGS}")
foreach(config IN LISTS configurations)
  string(TOUPPER "${config}" config)
  string(APPEND link_flags " ${CMAKE_EXE_LINKER_FLAGS_${config}}")
endforeach()
separate_arguments(c_flags UNIX_COMMAND "${c_flags} ${link_flags}")
file(MAKE_DIRECTORY ${probes})
execute_process(COMMAND ${CMAKE_C_COMPILER} ${c_target_option} ${c_flags} ${libc_link_options}
                        ${PROJECT_SOURCE_DIR}/bench/c_floor.c -o ${probes}/c_floor
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  why_it_failed(why "${said}")
  if(why)
    set(why " (${why})")
  endif()
  message(STATUS "joinpath: no benchmark: ${CMAKE_C_COMPILER} cannot link a C program "
                 "under these flags${why}")
  return()
endif()
set(bench_c_compiler_links TRUE)
