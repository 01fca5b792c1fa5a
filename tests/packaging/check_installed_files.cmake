# Installs a build tree into a fresh DESTDIR (or packs it with CPack) and compares the files
# that land there with the expected list, so a file missing or slipped in fails.
#   BUILD_DIR   the build tree
#   WORK_DIR    scratch directory, emptied first
#   EXPECTED    the expected files, relative, ';'-separated
#   MODE        install: cmake --install --prefix /usr into DESTDIR;
#               zip: cpack -G ZIP, then the archive's entries
#   MAN_PAGE, MAN_PAGE_TEXT, GZIP  (install) a compressed page that must hold the text
#   MAN_LINK           (install) a page that must be a symbolic link
#   CRLF_TEXTS         (zip) files in which every line must end in CR LF
#   STRIPPED_PROGRAMS  (zip) PE executables that must carry no COFF symbol table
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
if(MAN_PAGE)
  execute_process(COMMAND ${GZIP} -dc ${WORK_DIR}/root/${MAN_PAGE} OUTPUT_VARIABLE page
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${MAN_PAGE} is no gzip file")
  endif()
  string(FIND "${page}" "${MAN_PAGE_TEXT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${MAN_PAGE} does not name ${MAN_PAGE_TEXT}")
  endif()
endif()
if(MAN_LINK AND NOT IS_SYMLINK ${WORK_DIR}/root/${MAN_LINK})
  message(FATAL_ERROR "${MAN_LINK} is not a symbolic link")
endif()

foreach(text IN LISTS CRLF_TEXTS)
  file(READ ${WORK_DIR}/unpacked/${text} content HEX)
  # Hex digits pair up from the start, so "0a" at an odd offset is no line feed: look at
  # whole bytes only.
  string(REGEX MATCHALL ".." bytes "${content}")
  set(previous "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "${text} has a line that ends in LF alone")
    endif()
    set(previous ${byte})
  endforeach()
  if(NOT previous STREQUAL "0a")
    message(FATAL_ERROR "${text} does not end with a line break")
  endif()
endforeach()

# The COFF header follows "PE\0\0" at the offset in e_lfanew; its NumberOfSymbols is 0 once
# strip has taken the symbols away.
foreach(program IN LISTS STRIPPED_PROGRAMS)
  set(path ${WORK_DIR}/unpacked/${program})
  file(READ ${path} lfanew OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" lfanew "${lfanew}")
  math(EXPR symbols_at "0x${lfanew} + 4 + 12")
  file(READ ${path} symbols OFFSET ${symbols_at} LIMIT 4 HEX)
  if(NOT symbols STREQUAL "00000000")
    message(FATAL_ERROR "${program} is not stripped: its symbol count is ${symbols} (hex, LE)")
  endif()
endforeach()

list(JOIN found "\n  " listing)
message(STATUS "the expected files, and no others:\n  ${listing}")
