# Run by CPack once the source package is built (CPACK_POST_BUILD_SCRIPTS),
# to make it reproducible, which CPack 3.25's tarballs are not: they keep
# each file's owner, date and order as found on disk. The tarball is
# unpacked and packed again by GNU tar in name order, owned by root, every
# file dated SOURCE_DATE_EPOCH or, without it, the changelog's latest entry,
# and compressed with no name or date of its own. Without GNU tar, CPack's
# tarball stays as it is.

find_program(TAR tar)
find_program(GZIP gzip)
if(TAR)
  execute_process(COMMAND "${TAR}" --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
endif()
if(NOT tar_version MATCHES "GNU tar" OR NOT GZIP)
  message(WARNING "No GNU tar and gzip: the source package is CPack's own, not reproducible")
  return()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${tree}")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(date "@$ENV{SOURCE_DATE_EPOCH}")
  else()
    # The trailer of the latest entry: " -- maintainer  Wed, 16 Dec 2026 20:05:00 +0000".
    file(STRINGS "${tree}/${CPACK_PACKAGE_FILE_NAME}/CHANGELOG" trailers REGEX "^ -- ")
    list(GET trailers 0 trailer)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  endif()
  execute_process(
    COMMAND "${TAR}" -C "${tree}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
            --mode=a+rX,u+w,go-w "--mtime=${date}" -cf - "${CPACK_PACKAGE_FILE_NAME}"
    COMMAND "${GZIP}" -9n
    OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
