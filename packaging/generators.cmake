# Read by CPack as it runs each generator (CPACK_PROJECT_CONFIG_FILE). A
# tarball holds bin/ and share/ under its top directory, to be unpacked
# under any prefix; the Debian and RPM packages install into /usr.
if(CPACK_GENERATOR MATCHES "^(TGZ|TXZ|TBZ2|TZST|ZIP|7Z)$")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
# The Debian package's program is stripped as its debugging information is
# split into the debug symbols package; the others' are stripped here, by
# the strip of the toolchain that built them (rpmbuild's own would be the
# build machine's, which cannot read another machine's programs).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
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
