# Read by CPack as it runs each generator (CPACK_PROJECT_CONFIG_FILE). A
# tarball holds bin/ and share/ under its top directory, to be unpacked
# under any prefix; the Debian and RPM packages install into /usr.
if(CPACK_GENERATOR MATCHES "^(TGZ|TXZ|TBZ2|TZST|ZIP|7Z)$")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
# The Debian package's program is stripped as CPack splits its debugging
# information into joinpath-dbgsym, under /usr/lib/debug/.build-id, where
# gdb finds it by the build-id that the program keeps. CPack finds the
# programs to split with file(1), so without it the program is stripped
# alone. The other packages' are stripped by the strip of the toolchain
# that built them (rpmbuild's own would be the build machine's, which
# cannot read another machine's programs).
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(FILE_COMMAND file)
  if(FILE_COMMAND)
    set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  else()
    message(STATUS "No file(1), so no debug symbols package: the program is stripped")
    set(CPACK_STRIP_FILES ON)
  endif()
else()
  set(CPACK_STRIP_FILES ON)
endif()

# What is put right once a package is built (CPACK_POST_BUILD_SCRIPTS):
# the source package, for which alone CPACK_INSTALLED_DIRECTORIES is set, is
# packed again so that a commit gives the same bytes wherever it is packed;
# a Debian package gets the control fields CPack cannot write.
if(CPACK_INSTALLED_DIRECTORIES)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack_sources.cmake)
else()
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/fix_control.cmake)
endif()
