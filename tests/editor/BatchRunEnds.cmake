# Batch runs of groundsmith from a folder of links to the built programs with a copy of the
# sample data beside them: the shipped script, with no --frames and no "quit" line, ends at its
# end with status 0; a run whose save fails ends non-zero and says why; a run stops at its first
# failed command and names it.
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
# A batch run stops at its first failed command: a load that is refused leaves the mission, its
# terrain and its link file as they were, for the save after it never runs.
file(READ "${DATA}/sample.msa" sample)
string(REPLACE "Fog_Min:\t10.00" "Fog_Min:\tnan" damaged "${sample}")
string(REPLACE "File:\tsample.MRM" "File:\tX.MRM" damaged "${damaged}")
file(WRITE "${WORK}/data/X.msa" "${damaged}")
file(COPY_FILE "${DATA}/SAMPLE.MRM" "${WORK}/data/X.MRM")
file(WRITE "${WORK}/load-X-save-X.script"
     "command 40002\nfile X.msa\nframe\ncommand 57603\nfile X.msa\nanswer no\nframe\n")
execute_process(COMMAND "${WORK}/groundsmith" --headless --script=load-X-save-X.script
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result ERROR_VARIABLE errors
                TIMEOUT 120)
file(READ "${WORK}/data/X.msa" after)
file(SHA256 "${WORK}/data/X.MRM" terrainAfter)
file(SHA256 "${DATA}/SAMPLE.MRM" terrainBefore)
if(result EQUAL 0 OR NOT errors MATCHES
   "the run stopped after load-X-save-X.script:1 \"command 40002\", which failed\n$"
   OR NOT after STREQUAL damaged OR NOT terrainAfter STREQUAL terrainBefore
   OR EXISTS "${WORK}/data/X.IXP")
    message(FATAL_ERROR "a failed load ended with ${result}, the save after it ran:\n${errors}")
endif()
