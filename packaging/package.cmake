# cmake --build build --target package: build/joinpath_<version>_<arch>.deb.
# The package holds the installed program and, beyond what cmake --install
# puts in place, what Debian asks of a package: the manual page and the
# changelog compressed, and the copyright file. cpack -G TGZ or -G RPM, run
# in the build directory, packs what cmake --install installs.

find_program(GZIP gzip)
if(NOT GZIP)
  message(STATUS "No gzip, so no package target")
  return()
endif()
set(docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
foreach(pair "joinpath.1;joinpath.1.gz" "CHANGELOG;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "${GZIP} -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/${source} ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND compressed_files ${PROJECT_BINARY_DIR}/${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})

install(FILES ${PROJECT_BINARY_DIR}/joinpath.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz packaging/copyright DESTINATION ${docs}
        COMPONENT debian EXCLUDE_FROM_ALL)

# The machine the program is built for, as the compiler names it.
execute_process(COMMAND ${compiler_command} -dumpmachine
                OUTPUT_VARIABLE gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[^-]+" gnu_cpu "${gnu_type}")
# What the package says of the program is true of the layer it holds.
if(joinpath_no_runtime)
  set(linkage "It needs nothing at run time, not even a C library.")
  set(static_because "joinpath is linked with no C library at all: it starts at its own entry
# point and calls the kernel directly, which is the whole of its start-up
# cost. There is nothing to link dynamically against.")
elseif(JOINPATH_LINKS_STATICALLY AND NOT JOINPATH_SANITIZE)
  set(linkage "It is linked statically with the C library, and needs nothing at run time.")
  set(static_because "joinpath is linked statically with the C library: loading shared
# libraries would be most of the cost of a run that makes a few system calls.")
else()
  set(linkage "It is linked dynamically with the C library.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(static_because)
  file(CONFIGURE OUTPUT joinpath.lintian-overrides @ONLY CONTENT
       "# @static_because@\njoinpath: statically-linked-binary [usr/bin/joinpath]\n")
  install(FILES ${PROJECT_BINARY_DIR}/joinpath.lintian-overrides
          DESTINATION share/lintian/overrides RENAME joinpath COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# A package is for the machine that the program is built for: for a native
# build, the one dpkg runs on; for a cross build, the one the compiler
# names, in Debian's words.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(DPKG dpkg)
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(no_debian_name "No dpkg to name the architecture")
else()
  find_program(DPKG_ARCHITECTURE dpkg-architecture)
  if(DPKG_ARCHITECTURE)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${gnu_type} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(no_debian_name "No dpkg-architecture (dpkg-dev) to name ${gnu_type}")
endif()
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(CPACK_GENERATOR DEB)
else()
  message(STATUS "${no_debian_name} in Debian's words: the package target makes a tarball instead")
  set(CPACK_GENERATOR TGZ)
endif()
# RPM's name for the machine, where it is not the GNU one.
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${gnu_cpu})
if(gnu_type MATCHES "^powerpc64(le)?-")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ppc64${CMAKE_MATCH_1})
elseif(gnu_type MATCHES "^arm.*-gnueabihf$")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE armv7hl)
elseif(gnu_type MATCHES "^arm.*-gnueabi$")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE armv5tel)
endif()
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${gnu_cpu})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "joinpath developers <dev@joinpath.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "joinpath joins the path elements a, b and c with single / separators and
writes the result, a/b/c, as one line on standard output, in one write.
The path is formed lexically: nothing is looked up, opened or created.
It reads no arguments, input, environment or files.
.
A failed write is reported on standard error with exit status 1, and a
broken pipe ends it by SIGPIPE.
${linkage}")
set(CPACK_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VENDOR "joinpath developers")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/generators.cmake)

# cmake --build build --target package_source: build/joinpath-<version>.tar.gz,
# the release tarball. It holds the sources as the repository tracks them:
# no version control files, no build directory (build*/ at the top, as
# .gitignore has it, or this one wherever it is) and no editor's leftovers.
# Paths as regular expressions, escaped twice: CPack's configuration file
# reads them once more.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\\\\\1" source_dir "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\\\\\1" binary_dir "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "^${source_dir}/build[^/]*(/|$)" "^${binary_dir}(/|$)"
    "~$" "\\\\.sw[a-p]$" "/\\\\.?#")
include(CPack)
