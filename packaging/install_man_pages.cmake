# Run by `cmake --install` (and CPack) before the manual pages are copied: fills in the paths
# as they are under the prefix being installed to, not the one configured, and compresses each
# page as Debian wants it (gzip -9n: no file name, no time stamp).
#   MAN_SOURCES     the pages' .in files
#   MAN_OUTPUT_DIR  where the .1.gz files go
#   MAN_LINKS       NAME=TARGET pairs: NAME.1.gz made a symbolic link to TARGET.1.gz
#   DOCDIR          the documentation folder, relative to the prefix (or absolute)
#   GZIP            the gzip program
# and the values the pages name: PROJECT_VERSION, ZEKUCODE_RELEASE_DATE.
if(IS_ABSOLUTE "${DOCDIR}")
  set(ZEKUCODE_DOC_DIR "${DOCDIR}")
else()
  set(ZEKUCODE_DOC_DIR "${CMAKE_INSTALL_PREFIX}/${DOCDIR}")
endif()
file(MAKE_DIRECTORY ${MAN_OUTPUT_DIR})
foreach(source IN LISTS MAN_SOURCES)
  get_filename_component(page ${source} NAME_WLE)
  configure_file(${source} ${MAN_OUTPUT_DIR}/${page} @ONLY)
  execute_process(COMMAND ${GZIP} -9nf ${MAN_OUTPUT_DIR}/${page} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${MAN_OUTPUT_DIR}/${page} failed: ${result}")
  endif()
endforeach()
foreach(link IN LISTS MAN_LINKS)
  string(REPLACE "=" ";" names ${link})
  list(GET names 0 name)
  list(GET names 1 target)
  file(REMOVE ${MAN_OUTPUT_DIR}/${name}.1.gz)
  file(CREATE_LINK ${target}.1.gz ${MAN_OUTPUT_DIR}/${name}.1.gz SYMBOLIC)
endforeach()
