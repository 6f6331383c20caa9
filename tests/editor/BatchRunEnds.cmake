# Batch runs of groundsmith from a folder of links to the built programs with a copy of the
# sample data beside them: the shipped script, with no --frames and no "quit" line, ends at its
# end with status 0; a run whose save fails ends non-zero and says why.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(CREATE_LINK "${GROUNDSMITH}" "${WORK}/groundsmith" SYMBOLIC)
file(CREATE_LINK "${BRANNOC}" "${WORK}/brannoc" SYMBOLIC)
file(COPY "${DATA}" DESTINATION "${WORK}")
execute_process(COMMAND "${WORK}/groundsmith" --headless --script=data/groundsmith.script
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/data/resaved.msa")
    message(FATAL_ERROR "the shipped script ended with ${result} (0 and resaved.msa expected)")
endif()
execute_process(COMMAND "${WORK}/groundsmith" --headless --script=${SCRIPT}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result ERROR_VARIABLE errors
                TIMEOUT 120)
if(result EQUAL 0 OR NOT errors MATCHES "has 13\\.\ngroundsmith: 1 command of the run failed")
    message(FATAL_ERROR "a failed save ended with ${result}:\n${errors}")
endif()
