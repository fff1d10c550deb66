# Which system layer joinpath is built over, and what the build without a C
# runtime may promise of its layout. Both are learnt by linking, under the
# compiler and flags that the build itself is given, not from their names.
#
# JOINPATH_NO_RUNTIME: AUTO builds joinpath without a C runtime wherever it
# links so, and over the C library elsewhere; ON insists, and stops with the
# reason where it cannot be had; OFF builds over the C library. Sets:
#   joinpath_no_runtime         ON or OFF
#   joinpath_layout_unpromised  why the program is not in one read-only,
#                               executable segment here, or nothing: a
#                               generator expression, as each
#                               configuration may have its own linker
#   no_runtime_compile_options, no_runtime_link_options

set(JOINPATH_NO_RUNTIME AUTO CACHE STRING
    "Build without a C runtime: AUTO (where it links so), ON or OFF")
set_property(CACHE JOINPATH_NO_RUNTIME PROPERTY STRINGS AUTO ON OFF)
# ON and OFF may be spelt as any of CMake's boolean constants; wanted is
# AUTO, ON or OFF.
string(TOUPPER "${JOINPATH_NO_RUNTIME}" wanted)
if(wanted STREQUAL "AUTO")
elseif(wanted MATCHES "^(ON|YES|TRUE|Y|OFF|NO|FALSE|N|IGNORE|NOTFOUND|.*-NOTFOUND)$"
       OR wanted MATCHES "^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$")
  if(${wanted}) # as a constant, so that numbers count as numbers
    set(wanted ON)
  else()
    set(wanted OFF)
  endif()
else()
  message(FATAL_ERROR "JOINPATH_NO_RUNTIME is AUTO, ON or OFF, not \"${JOINPATH_NO_RUNTIME}\"")
endif()

# Nothing at run time but the program's own code. Position-dependent code,
# so that constants holding addresses need no relocation and stay read-only.
set(no_runtime_compile_options
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-pie -ffunction-sections -fdata-sections -fno-ident)
# clang's -static already means no PIE, and it warns that -no-pie is unused.
set(no_runtime_link_options -nostdlib -static $<$<CXX_COMPILER_ID:GNU>:-no-pie>
                            -Wl,--gc-sections -Wl,-z,noexecstack)

# Where the probes are built: as the program is, with its build type's
# flags and link-time optimisation if asked for.
set(probes ${PROJECT_BINARY_DIR}/CMakeFiles/joinpath-probes)

# Links SOURCES with COMPILE_OPTIONS and LINK_OPTIONS, as the program is
# linked in the configuration CMAKE_TRY_COMPILE_CONFIGURATION, and with
# LAST_LINK_OPTIONS after the configuration's own, into FILE. LINKED is
# true if it linked, SAID what the build said.
function(try_link linked said file)
  cmake_parse_arguments(PARSE_ARGV 3 probe "" "" "SOURCES;COMPILE_OPTIONS;LINK_OPTIONS;LAST_LINK_OPTIONS")
  # try_compile passes on the configuration's compiler flags, but of the
  # linker's only those for every configuration.
  string(TOUPPER "${CMAKE_TRY_COMPILE_CONFIGURATION}" config)
  separate_arguments(config_link_options UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS_${config}}")
  try_compile(result ${probes} SOURCES ${probe_SOURCES}
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
                "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=${CMAKE_INTERPROCEDURAL_OPTIMIZATION}"
    COMPILE_DEFINITIONS ${probe_COMPILE_OPTIONS}
    LINK_OPTIONS ${probe_LINK_OPTIONS} ${config_link_options} ${probe_LAST_LINK_OPTIONS}
    CXX_STANDARD ${CMAKE_CXX_STANDARD}
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS ${CMAKE_CXX_EXTENSIONS}
    NO_CACHE
    OUTPUT_VARIABLE output
    COPY_FILE ${file})
  set(${linked} ${result} PARENT_SCOPE)
  set(${said} "${output}" PARENT_SCOPE)
endfunction()

# Why a build failed, from what it said: the first symbol the linker found
# undefined; else the first line that says "error:" (the compiler's, the
# assembler's or the linker's, not a build tool's line that only counts
# the failure); else, where make itself could not build, make's words.
function(why_it_failed why said)
  set(${why} "" PARENT_SCOPE)
  if(said MATCHES "undefined (reference to `|symbol: )([^'\r\n]+)")
    set(${why} "undefined: ${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(said MATCHES "(^|\n)([^\n]*: (fatal )?[eE]rror: [^\r\n]*)")
    set(${why} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(said MATCHES "(^|\n)(g?make(\\[[0-9]+\\])?: \\*\\*\\* No rule[^\r\n]*)")
    # As when a path holds a tab, which make cannot take and Ninja can.
    set(${why} "make cannot build in this directory: ${CMAKE_MATCH_2}" PARENT_SCOPE)
  endif()
endfunction()

# A trial that fails on a diagnostic located in joinpath's own sources
# (main.cpp and system/) found a mistake of the project's, not a limit of
# the toolchain or of the user's flags, and no fallback may hide it:
# configuration stops with the compiler's first error, naming the LAYER
# whose SOURCES it was compiling. Anything else under the tree, such as a
# header that the user's flags force in, is not joinpath's source.
function(stop_on_own_mistake said layer)
  why_it_failed(why "${said}")
  string(FIND "${why}" "${PROJECT_SOURCE_DIR}/" at)
  string(LENGTH "${PROJECT_SOURCE_DIR}/" length)
  set(located "")
  if(at EQUAL 0)
    string(SUBSTRING "${why}" ${length} -1 located)
  endif()
  if(located MATCHES "^(main\\.cpp|system/[^/:]+):[0-9]+(:[0-9]+)?: (fatal )?error: ")
    list(JOIN ARGN " and " sources)
    message(FATAL_ERROR "joinpath's own sources do not compile ${layer} (${sources}):\n  ${why}")
  endif()
endfunction()

# What the build over the C library is compiled and linked with.
get_target_property(libc_compile_options c_runtime_options INTERFACE_COMPILE_OPTIONS)
get_target_property(libc_link_options c_runtime_options INTERFACE_LINK_OPTIONS)
foreach(options libc_compile_options libc_link_options)
  if(NOT ${options})
    set(${options} "")
  endif()
endforeach()

# Whether the program in FILE is laid out as promised: one loadable segment,
# read and execute only, and nothing for a loader to do.
function(has_one_segment result file)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT CMAKE_READELF)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -lW ${file} OUTPUT_VARIABLE layout RESULT_VARIABLE failed)
  string(REGEX MATCHALL "\n +LOAD [^\n]*" loads "${layout}")
  list(LENGTH loads count)
  if(NOT failed AND count EQUAL 1 AND loads MATCHES " R E +0x"
     AND NOT layout MATCHES "\n +(INTERP|DYNAMIC|GNU_RELRO) ")
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The sections that the program in FILE loads writable, separated by
# spaces, as readelf maps them to its segments.
function(writable_sections result file)
  execute_process(COMMAND ${CMAKE_READELF} -lW ${file} OUTPUT_VARIABLE layout)
  string(REGEX MATCHALL "\n  [A-Z][A-Z_]+ +0x[^\n]*" headers "${layout}")
  string(REGEX MATCHALL "\n   [0-9][0-9]+ [^\n]*" mapping "${layout}")
  set(sections "")
  foreach(header IN LISTS headers)
    list(POP_FRONT mapping segment)
    if(header MATCHES "^\n  LOAD .* RW.? +0x[0-9a-f]+$")
      string(REGEX REPLACE "^\n   [0-9]+ +" "" segment "${segment}")
      string(STRIP "${segment}" segment)
      list(APPEND sections "${segment}")
    endif()
  endforeach()
  list(JOIN sections " " sections)
  set(${result} "${sections}" PARENT_SCOPE)
endfunction()

# The user's flags for CONFIG, compiler's and linker's, as one list.
function(flags_for result config)
  string(TOUPPER "${config}" config)
  separate_arguments(flags UNIX_COMMAND
    "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

# The first line the linker says of its version, as the compiler runs it.
function(linker_name name config)
  flags_for(flags "${config}")
  execute_process(COMMAND ${compiler_command} ${flags} -Wl,--version
                  OUTPUT_VARIABLE version ERROR_QUIET)
  string(REGEX REPLACE "^collect2 version[^\n]*\n" "" version "${version}")
  string(REGEX MATCH "^[^\n]+" version "${version}")
  if(NOT version)
    set(version "the linker")
  endif()
  set(${name} "${version}" PARENT_SCOPE)
endfunction()

# Says in one line what the user's flags ask for that a program with no C
# runtime cannot have, if they ask for any of it.
function(say_what_is_set_aside)
  set(flags "")
  foreach(config IN LISTS configurations)
    flags_for(config_flags "${config}")
    list(APPEND flags ${config_flags})
  endforeach()
  list(JOIN flags " " asked)
  set(aside "")
  if(asked MATCHES "(^| )-fstack-protector")
    list(APPEND aside "the stack protector (its canary lives in the C runtime's thread-local storage)")
  endif()
  if(asked MATCHES "_FORTIFY_SOURCE=[1-9]")
    list(APPEND aside "_FORTIFY_SOURCE (there is no C library whose calls it checks)")
  endif()
  if(asked MATCHES "(^| )(-static-pie|-pie)( |$)")
    list(APPEND aside "${CMAKE_MATCH_2} (the program is static, and loaded at a fixed address)")
  endif()
  if(NOT aside)
    return()
  endif()
  execute_process(COMMAND ${compiler_command} ${flags} -dM -E -x c++ /dev/null
                  OUTPUT_VARIABLE macros ERROR_QUIET)
  if(macros MATCHES "#define __pie__ " OR asked MATCHES "(^| )-f(PIE|pie)( |$)")
    list(APPEND aside "PIE (there is nothing to relocate)")
  endif()
  list(JOIN aside ", " aside)
  message(STATUS "joinpath: without a C runtime, so set aside: ${aside}")
endfunction()

# Each configuration to decide for: a multi-configuration generator's, or
# the build type. Configuration's trial links use its flags, as its build does.
if(multi_config)
  set(configurations ${CMAKE_CONFIGURATION_TYPES})
else()
  set(configurations ${CMAKE_BUILD_TYPE})
endif()
list(LENGTH configurations configuration_count)

# What the compiler targets under the first configuration's flags, from its
# own predefined macros: CMake's check of the compiler may have failed (as
# it does under -fno-pie without -no-pie) and left what it learns unset.
list(GET configurations 0 first_configuration)
flags_for(target_flags "${first_configuration}")
execute_process(COMMAND ${compiler_command} ${target_flags} -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE target_macros ERROR_QUIET)
execute_process(COMMAND ${compiler_command} ${target_flags} -dumpmachine
                OUTPUT_VARIABLE target_machine OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX MATCH "#define __SIZEOF_POINTER__ ([0-9]+)" pointer_size "${target_macros}")
set(pointer_size "${CMAKE_MATCH_1}")
set(target "${target_machine} (${pointer_size}-byte pointers)")
if(NOT target_macros)
  set(target "a target it does not say (it did not preprocess under these flags)")
endif()
if(NOT CMAKE_CXX_ABI_COMPILED)
  string(APPEND target "; CMake's own check of the compiler failed under these flags")
endif()
# What that check would have learnt, which GNUInstallDirs asks for.
if(NOT DEFINED CMAKE_SIZEOF_VOID_P AND pointer_size)
  set(CMAKE_SIZEOF_VOID_P ${pointer_size})
endif()

# riscv64's compilers put small constants in small-data sections, which
# GNU ld lays out with the writable data (clang's .sdata is writable
# itself): with no data counted small, every constant stays with the code.
if(target_macros MATCHES "#define __riscv ")
  list(APPEND no_runtime_compile_options -msmall-data-limit=0)
endif()
# MIPS's compilers make code for the SVR4 ABI's calling sequence, which
# reaches every global through a writable GOT, a static program's too:
# without it, each address is built in the code; and, as on riscv64, with
# no data counted small.
if(target_macros MATCHES "#define __mips__ ")
  list(APPEND no_runtime_compile_options -mno-abicalls -G0)
endif()

set(joinpath_no_runtime OFF)
set(joinpath_layout_unpromised "")
set(cannot "")
if(wanted STREQUAL "OFF")
  message(STATUS "joinpath: over the C library, as JOINPATH_NO_RUNTIME=${JOINPATH_NO_RUNTIME} asks")
elseif(JOINPATH_SANITIZE)
  set(cannot "JOINPATH_SANITIZE needs the C library")
elseif(NOT (target_macros MATCHES "#define __linux__ "
            AND ((target_macros MATCHES "#define __LP64__ "
                  AND (target_macros MATCHES "#define (__x86_64__|__aarch64__|__s390x__) |#define __riscv_xlen 64\n"
                       OR (target_macros MATCHES "#define __powerpc64__ " AND target_macros MATCHES "#define _CALL_ELF 2\n"
                           AND target_macros MATCHES "#define __LITTLE_ENDIAN__ ")))
                 OR target_macros MATCHES "#define __i386__ "
                 OR (target_macros MATCHES "#define __arm__ " AND target_macros MATCHES "#define __ARM_EABI__ "
                     AND target_macros MATCHES "#define __ARMEL__ ")
                 OR (target_macros MATCHES "#define __mips__ " AND target_macros MATCHES "#define __MIPSEL__ "
                     AND target_macros MATCHES "#define _MIPS_SIM (_ABI64|_ABIO32)\n"))
            AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"))
  # The layer without a C runtime speaks the 64-bit ABIs of these five,
  # i386's, 32-bit Arm's little-endian EABI and little-endian MIPS's o32
  # and n64 only: not x32, aarch64's ILP32 or MIPS's n32 (32-bit pointers
  # on a 64-bit architecture), not Arm's old ABI or big-endian Arm or MIPS,
  # not a 32-bit RISC-V, not big-endian POWER's ELFv1.
  set(cannot "the build without a C runtime is for Linux on x86-64, aarch64, riscv64, "
             "ppc64le, s390x, i386, 32-bit Arm (EABI, little-endian) or MIPS (o32 or n64, "
             "little-endian) with g++ or clang, not for ${target} with ${CMAKE_CXX_COMPILER_ID}")
  string(JOIN "" cannot ${cannot})
  if(target_macros MATCHES "#define __powerpc64__ ")
    string(APPEND cannot "; on 64-bit POWER, it speaks the little-endian ELFv2 ABI alone")
  endif()
else()
  # One layer for every configuration: the first that cannot link without
  # a C runtime decides for all.
  foreach(config IN LISTS configurations)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
    try_link(linked said ${probes}/joinpath
             SOURCES ${PROJECT_SOURCE_DIR}/main.cpp ${PROJECT_SOURCE_DIR}/system/linux.cpp
             COMPILE_OPTIONS ${no_runtime_compile_options} LINK_OPTIONS ${no_runtime_link_options})
    stop_on_own_mistake("${said}" "without a C runtime" main.cpp system/linux.cpp)
    if(linked AND CMAKE_READELF)
      # A linker that cannot read the objects (g++'s for link-time
      # optimisation, to lld) may still write a program, with no entry point.
      execute_process(COMMAND ${CMAKE_READELF} -h ${probes}/joinpath OUTPUT_VARIABLE header)
      if(header MATCHES "Entry point address: +0x0\n")
        set(linked FALSE)
        set(said "undefined symbol: _start")
      endif()
    endif()
    if(linked AND said MATCHES "cannot find entry symbol ([^;\n]+);")
      # GNU ld starts a program with no entry point at its first
      # instruction, and says so only in a warning.
      set(linked FALSE)
      set(said "undefined symbol: ${CMAKE_MATCH_1}")
    endif()
    if(NOT linked)
      # Coverage, profiling and the sanitizers' runtimes all need a C library.
      set(cannot "without a C runtime, it does not link under these flags")
      if(configuration_count GREATER 1)
        set(cannot "without a C runtime, it does not link under ${config}'s flags")
      endif()
      why_it_failed(why "${said}")
      if(why)
        string(APPEND cannot " (${why})")
      endif()
      flags_for(flags "${config}")
      if(flags MATCHES "(^|;)(--coverage|-fprofile-arcs|-pg|-fprofile-generate[^;]*|-fprofile-instr-generate[^;]*)(;|$)")
        string(APPEND cannot "; ${CMAKE_MATCH_2} makes a build for measuring, whose runtime "
                             "writes files at exit and may change the exit status")
      endif()
      break()
    endif()
  endforeach()
endif()

if(cannot AND NOT wanted STREQUAL "AUTO")
  message(FATAL_ERROR "JOINPATH_NO_RUNTIME=${JOINPATH_NO_RUNTIME} cannot be had: ${cannot}")
endif()
if(cannot OR wanted STREQUAL "OFF")
  # The build over the C library is tried too, so that a toolchain under
  # which nothing links is refused here in a line, not at build time in a
  # wall of errors.
  foreach(config IN LISTS configurations)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
    try_link(linked said ${probes}/joinpath-libc
             SOURCES ${PROJECT_SOURCE_DIR}/main.cpp ${PROJECT_SOURCE_DIR}/system/libc.cpp
             COMPILE_OPTIONS ${libc_compile_options} LINK_OPTIONS ${libc_link_options})
    stop_on_own_mistake("${said}" "over the C library" main.cpp system/libc.cpp)
    if(NOT linked)
      flags_for(flags "${config}")
      linker_name(linker "${config}")
      set(in_config "")
      if(configuration_count GREATER 1)
        set(in_config " under ${config}'s flags")
      endif()
      why_it_failed(why "${said}")
      if(why)
        set(why " (${why})")
      endif()
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND linker MATCHES "(^| )LLD "
         AND (CMAKE_INTERPROCEDURAL_OPTIMIZATION OR flags MATCHES "(^|;)-flto"))
        string(APPEND why ": lld cannot read g++'s objects for link-time optimisation, "
                          "but GNU ld, gold, or clang with lld can")
      endif()
      message(FATAL_ERROR "joinpath cannot be linked${in_config}, with or without a C runtime${why}")
    endif()
  endforeach()
endif()
if(cannot)
  message(STATUS "joinpath: over the C library: ${cannot}; JOINPATH_NO_RUNTIME=ON or OFF chooses")
elseif(NOT wanted STREQUAL "OFF")
  set(joinpath_no_runtime ON)
  say_what_is_set_aside()
  # Linkers keep constants apart from code unless told otherwise, each in
  # words of its own: the first way that gives one segment is kept, so that
  # an option is passed only to a linker that takes it. Each configuration
  # may have a linker of its own.
  foreach(config IN LISTS configurations)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
    set(in_config "")
    if(configuration_count GREATER 1)
      set(in_config " in ${config}")
    endif()
    set(one FALSE)
    foreach(option "" -Wl,-z,noseparate-code -Wl,--no-rosegment)
      try_link(linked said ${probes}/joinpath
               SOURCES ${PROJECT_SOURCE_DIR}/main.cpp ${PROJECT_SOURCE_DIR}/system/linux.cpp
               COMPILE_OPTIONS ${no_runtime_compile_options} LINK_OPTIONS ${no_runtime_link_options}
               LAST_LINK_OPTIONS ${option})
      if(linked)
        has_one_segment(one ${probes}/joinpath)
      endif()
      if(one)
        if(option)
          string(REPLACE "," "$<COMMA>" option "${option}")
          list(APPEND no_runtime_link_options "$<$<CONFIG:${config}>:${option}>")
        endif()
        break()
      endif()
    endforeach()
    if(one)
      message(STATUS "joinpath: without a C runtime, in one segment${in_config}")
      continue()
    endif()
    if(CMAKE_READELF)
      linker_name(linker "${config}")
      set(reason "${linker} does not put a program without a C runtime in one read-only, executable segment")
      writable_sections(writable ${probes}/joinpath)
      if(writable)
        string(APPEND reason " (writable: ${writable})")
      endif()
    else()
      set(reason "no readelf was found to read the layout with")
    endif()
    genex_literal(quoted "${reason}")
    string(APPEND joinpath_layout_unpromised "$<$<CONFIG:${config}>:${quoted}>")
    message(STATUS "joinpath: without a C runtime, but not in one segment${in_config}: ${reason}")
  endforeach()
endif()
