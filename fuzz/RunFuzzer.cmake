# Runs one harness: with SEEDS, for SECONDS over a fresh copy of the seeds in WORK (new
# inputs go to WORK, the seeds stay as they are; a failing input is written to
# WORK/../<harness>-crash-*); with REPLAY (and PENDING), once over every input of those
# folders.
get_filename_component(name ${HARNESS} NAME)
if(DEFINED REPLAY)
  file(GLOB inputs ${REPLAY}/* ${PENDING}/*)
  list(FILTER inputs EXCLUDE REGEX "README")
  if(NOT inputs)
    message(STATUS "${name}: no kept input to replay")
    return()
  endif()
  execute_process(COMMAND ${HARNESS} ${inputs} RESULT_VARIABLE rc)
else()
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  file(COPY ${SEEDS}/ DESTINATION ${WORK})
  get_filename_component(artifacts ${WORK} DIRECTORY)
  execute_process(COMMAND ${HARNESS} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048
                          -print_final_stats=1 -artifact_prefix=${artifacts}/${name}- ${WORK}
                  RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${name} failed (${rc})")
endif()
