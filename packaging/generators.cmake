# Read by CPack as it runs each generator (CPACK_PROJECT_CONFIG_FILE). A
# tarball holds bin/ and share/ under its top directory, to be unpacked
# under any prefix; the Debian and RPM packages install into /usr.
if(CPACK_GENERATOR MATCHES "^(TGZ|TXZ|TBZ2|TZST|ZIP|7Z)$")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
