# Builds the icon from its pixel text and compares it with the committed one.
execute_process(COMMAND ${MAKE_ICON} ${SOURCE} ${OUTPUT} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "make_icon failed on ${SOURCE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what make_icon gives for ${SOURCE}; "
                      "regenerate it with: zekucode_make_icon ${SOURCE} ${COMMITTED}")
endif()
