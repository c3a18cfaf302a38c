# The world checker on generated large worlds (tools/mkworld, 99 maps, 387 people): it stops at
# its limit, never aborts, and reports no fault the world does not have (bench/checker.sh
# measures its time and memory). The
# finishable world ends with status 0 or 3 (proven, or cut off); the unfinishable one, whose
# fault only the whole search could prove, with status 3 and no fault.
# Run with -DTALORIX=... -DMKWORLD=... -DGAME=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
foreach(kind finishable unfinishable)
  set(dir ${WORK}/${kind})
  file(MAKE_DIRECTORY ${dir})
  foreach(sub DATA3 GRA3 MAP3 MON31 MON32 MON33)
    file(COPY ${GAME}/${sub} DESTINATION ${dir})
  endforeach()
  set(flag)
  if(kind STREQUAL "unfinishable")
    set(flag --unfinishable)
  endif()
  execute_process(COMMAND ${MKWORLD} --game-dir ${dir} ${flag} RESULT_VARIABLE rc OUTPUT_VARIABLE made)
  if(NOT rc EQUAL 0 OR NOT made MATCHES "99 maps, 387 people")
    message(FATAL_ERROR "mkworld ${kind}: ${rc} ${made}")
  endif()
  foreach(mode --solve --check)
    execute_process(COMMAND ${TALORIX} --game-dir ${dir} ${mode} --check-limit 8 RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    set(ok "0|3")
    if(kind STREQUAL "unfinishable")
      set(ok "3")
    endif()
    # Every finding names a file and a line; neither world has one.
    if(NOT rc MATCHES "^(${ok})$" OR out MATCHES "\\.(DAT|txt):[0-9]+:")
      set(failures "${failures}\n${kind} ${mode}: status ${rc}\n${out}${err}")
    endif()
    if(rc STREQUAL "3" AND NOT out MATCHES "打ち切りました")
      set(failures "${failures}\n${kind} ${mode}: status 3 without saying why\n${out}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
