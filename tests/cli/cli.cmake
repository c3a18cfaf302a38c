# Command lines and scripts that must be refused: each case runs the game and compares the
# exit status and a pattern of standard error. Run with -DTALORIX=... -DGAME=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# run(NAME STATUS PATTERN ARGS...): STATUS expected, PATTERN a regex standard error must match.
function(run name status pattern)
  execute_process(COMMAND ${TALORIX} ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT "${rc}" STREQUAL "${status}" OR NOT err MATCHES "${pattern}")
    set(failures "${failures}\n${name}: status ${rc} (wanted ${status}), stderr: ${err}" PARENT_SCOPE)
  endif()
endfunction()

function(script name lines)
  file(WRITE ${WORK}/${name}.play "${lines}")
endfunction()

set(usage "usage: talorix")
set(base --game-dir ${GAME} --no-sound --seed 1)
script(ok "expect Rpgw ＴＡＬＯＲＩＸ\n")

# Options: refused with the usage line and status 2, never clamped or ignored.
run(scale-0 2 "--scale.*\"0\".*${usage}" ${base} --scale 0 --play ok.play)
run(scale-7 2 "${usage}" ${base} --scale 7 --play ok.play)
run(scale-minus 2 "${usage}" ${base} --scale -1 --play ok.play)
run(scale-abc 2 "${usage}" ${base} --scale abc --play ok.play)
run(scale-takes-play 2 "--scale.*--play.*${usage}" ${base} --scale --play ok.play)
run(glide-abc 2 "--glide-ms.*${usage}" ${base} --glide-ms abc --play ok.play)
run(glide-minus 2 "${usage}" ${base} --glide-ms -5 --play ok.play)
run(check-limit-0 2 "--check-limit.*\"0\".*${usage}" --game-dir ${GAME} --solve --check-limit 0)
run(check-limit-abc 2 "--check-limit.*${usage}" --game-dir ${GAME} --solve --check-limit abc)
run(check-limit-day 2 "--check-limit.*${usage}" --game-dir ${GAME} --check --check-limit 86401)
run(extra-argument 2 "unexpected argument \"stray\".*${usage}" ${base} stray --play ok.play)
run(play-empty 2 "--play.*${usage}" ${base} --play "")
run(seed-abc 2 "${usage}" --game-dir ${GAME} --seed abc --play ok.play)
run(render-bank-device 2 "not a regular file" --game-dir ${GAME} --render-bank /dev/zero --out ${WORK}/bank)
run(play-device 2 "not a script file" ${base} --play /dev/zero)
# A good run still runs.
run(good 0 "" ${base} --play ok.play)

# Script lines: a malformed line is named by path and line before anything runs (status 2);
# a line that meets the windows wrongly ends the run with status 3.
script(wait-huge "expect Rpgw ＴＡＬＯＲＩＸ\nwait 9223372036854775000\n")
run(wait-huge 2 "wait-huge.play:2: wait needs milliseconds" ${base} --play wait-huge.play)
script(wait-max "wait 9223372036854775807\n")
run(wait-max 2 "wait-max.play:1: wait" ${base} --play wait-max.play)
script(index-abc "# a comment\nclick Rpgw.List1 abc\n")
run(index-abc 2 "index-abc.play:2: click: list line \"abc\"" ${base} --play index-abc.play)
script(index-long "click Rpgw.List1 12345678901234567890\n")
run(index-long 2 "index-long.play:1: click" ${base} --play index-long.play)
script(index-minus "click Rpgw.List1 -5\n")
run(index-minus 2 "index-minus.play:1: click" ${base} --play index-minus.play)
script(index-99 "expect Rpgw ＴＡＬＯＲＩＸ\nclick Rpgw.List1 99\n")
run(index-99 3 "index-99.play:2: click: Rpgw.List1 has 8 lines; there is no line 99" ${base} --play index-99.play)
script(type-button "type Rpgw.Command7 abc\n")
run(type-button 3 "type-button.play:1: type: Rpgw.Command7 is not a text box or a slider" ${base} --play type-button.play)
script(slider-abc "click Rpgw.List1 0\ntype Rpgw.HScroll1 abc\n")
run(slider-abc 3 "slider-abc.play:2: type: Rpgw.HScroll1 takes a whole number" ${base} --play slider-abc.play)
# "?" makes a click, type or key optional: skipped without a warning while its window is not on
# top; a known window's unknown control still ends the run; nothing else can be optional.
script(optional-skip "?click pracw.Command1\n?key textw Return\n?click Rpgw.NoSuch\n")
run(optional-skip 3 "optional-skip.play:3: no control Rpgw.NoSuch" ${base} --play optional-skip.play)
execute_process(COMMAND ${TALORIX} ${base} --play optional-skip.play WORKING_DIRECTORY ${WORK} ERROR_VARIABLE err TIMEOUT 60)
if(err MATCHES "warning")
  set(failures "${failures}\noptional-skip: an optional line warned: ${err}")
endif()
script(optional-wait "?wait 5\n")
run(optional-wait 2 "optional-wait.play:1: only click, type and key can be made optional" ${base} --play optional-wait.play)

# Under a Japanese desktop the installed IPA Gothic fonts are listed by their Japanese names:
# still found, no warning.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 ${TALORIX} ${base} --play ok.play
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc STREQUAL "0" OR err MATCHES "IPA")
  set(failures "${failures}\nfonts-ja: status ${rc}, stderr: ${err}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
