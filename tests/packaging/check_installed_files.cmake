# Installs a build tree into a fresh DESTDIR (or packs it with CPack) and compares the files
# that land there with the expected list, so a file missing or slipped in fails.
#   BUILD_DIR   the build tree
#   WORK_DIR    scratch directory, emptied first
#   EXPECTED    the expected files, relative, ';'-separated
#   MODE        install: cmake --install --prefix /usr into DESTDIR;
#               zip: cpack -G ZIP, then the archive's entries
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(MODE STREQUAL "install")
  set(ENV{DESTDIR} ${WORK_DIR}/root)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${result}")
  endif()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/root ${WORK_DIR}/root/*)
elseif(MODE STREQUAL "zip")
  execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake
                          -B ${WORK_DIR}/packages
                  RESULT_VARIABLE result OUTPUT_QUIET)
  file(GLOB archives ${WORK_DIR}/packages/*.zip)
  list(LENGTH archives count)
  if(NOT result EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack -G ZIP in ${BUILD_DIR} failed (${result}) or made ${count} zips")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${WORK_DIR}/unpacked)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/unpacked
       ${WORK_DIR}/unpacked/*)
else()
  message(FATAL_ERROR "MODE must be install or zip")
endif()

list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "files differ from the expected list\n  missing: ${missing}\n"
                      "  unexpected: ${extra}")
endif()
list(JOIN found "\n  " listing)
message(STATUS "the expected files, and no others:\n  ${listing}")
