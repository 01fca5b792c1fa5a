# The reference scan and the patch codes: small assembled pieces, the code interpreter, and the
# test game compiled for the console's processor.
include(${CMAKE_CURRENT_LIST_DIR}/compiled_programs.cmake)
foreach(tool ZEKUCODE_MIPS_OBJDUMP ZEKUCODE_MIPS_NM)
  if(NOT ${tool})
    set(${tool} "")
  endif()
endforeach()

# The paths go to the compiler as one text, '|' between them.
string(REPLACE ";" "|" compiled_games "${ZEKUCODE_COMPILED_GAMES}")

add_executable(code_references_tests
  code_references_test.cpp
  patch_code_test.cpp
  compiled_game.cpp
  compiled_game_test.cpp
)
target_link_libraries(code_references_tests PRIVATE zekucode_code_analysis zekucode_code_list
                                                    GTest::gtest_main zekucode_warnings)
target_include_directories(code_references_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(code_references_tests PRIVATE
  ZEKUCODE_MIPS_OBJDUMP="${ZEKUCODE_MIPS_OBJDUMP}"
  ZEKUCODE_MIPS_NM="${ZEKUCODE_MIPS_NM}"
  ZEKUCODE_COMPILED_GAMES="${compiled_games}")
if(TARGET zekucode_compiled_games)
  add_dependencies(code_references_tests zekucode_compiled_games)
endif()
gtest_discover_tests(code_references_tests PROPERTIES TIMEOUT 300)
