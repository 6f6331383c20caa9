# Runs groundsmith headless twice on one script that loads the sample mission and takes a
# screenshot, each in its own copy of the sample data, and fails unless the two frames are the
# same file: a headless run's frames must not depend on how fast the machine is.
foreach(run 1 2)
    set(folder "${WORK}/run${run}")
    file(REMOVE_RECURSE "${folder}")
    file(COPY "${DATA}/" DESTINATION "${folder}")
    file(WRITE "${folder}/frames.script"
         "command 40002\nfile sample.msa\nframe\nframe\nframe\nscreenshot ${folder}/frame.png\nquit\n")
    execute_process(COMMAND "${GROUNDSMITH}" --headless --frames=400 --script=frames.script
                    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS "${folder}/frame.png")
        message(FATAL_ERROR "run ${run}: groundsmith exited ${result} without its screenshot")
    endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/run1/frame.png"
                        "${WORK}/run2/frame.png" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "two headless runs of one script showed different frames")
endif()
