# Each weapon mesh in data/meshes is what its scene in data/scenes exports to now. SCENES lists
# them with commas, each "NAME" or "NAME:OPTION", the option passed to the exporter (the muzzle flashes keep their
# one-key transform animation, which the guns restart at each shot).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(stale "")
string(REPLACE "," ";" scenes ${SCENES})
foreach(scene IN LISTS scenes)
    string(REPLACE ":" ";" parts ${scene})
    list(POP_FRONT parts name)
    execute_process(COMMAND ${HOST} VX9PATH=${OUT} ${parts} ${name}.json
        WORKING_DIRECTORY ${DATA}/scenes RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "vx9host failed on data/scenes/${name}.json: ${result}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.six
        ${DATA}/meshes/${name}.six RESULT_VARIABLE differs)
    if(differs)
        list(APPEND stale ${name})
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "data/meshes differs from its scenes' export for: ${stale}")
endif()
