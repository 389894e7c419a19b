# Runs "zeftool synth" as a person would: wrong uses are refused with exit 2
# and the synopsis; a short recording is made, reported, and found again by
# "zeftool info" as the same run of files.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# Each wrong use, its arguments separated by ";" ("BASE" stands for a base
# name in the folder).
set(wrong_uses
  ""                       # no base
  "BASE|--cameras|0"
  "BASE|--cameras|33"
  "BASE|--fps|fast"
  "BASE|--seconds|0"
  "BASE|--partition-mib|51"
  "BASE|--frobnicate"
  "BASE|--seed"            # no value
  "BASE|BASE")             # two bases
foreach(wrong IN LISTS wrong_uses)
  string(REPLACE "BASE" "${OUT}/never" wrong "${wrong}")
  string(REPLACE "|" ";" args "${wrong}")
  execute_process(COMMAND ${ZEFTOOL} synth ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "zeftool synth ${args} should be refused with 2, gave ${rc}: ${out}${err}")
  endif()
  string(FIND "${err}" "usage:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "zeftool synth ${args}: no synopsis on standard error: ${err}")
  endif()
endforeach()
file(GLOB stray ${OUT}/*)
if(stray)
  message(FATAL_ERROR "a refused use wrote files: ${stray}")
endif()

execute_process(COMMAND ${ZEFTOOL} synth --help OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(FIND "${out}" "--partition-mib" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "zeftool synth --help (${rc}) should describe the options:\n${out}")
endif()

execute_process(COMMAND ${ZEFTOOL} synth ${OUT}/site --cameras 2 --seconds 3 --audio --mpeg4 --partition-mib 0.25
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zeftool synth failed (${rc}): ${err}")
endif()
string(REGEX MATCH "files in the run: ([0-9]+)" written "${out}")
set(n_written ${CMAKE_MATCH_1})
if(n_written LESS 2)
  message(FATAL_ERROR "3 seconds over 256 KiB files should span several files:\n${out}")
endif()
foreach(expected "cameras: 2" "   1  Gate" "   2  Yard" "mpeg4" "audio: channel 1, IMA ADPCM, 8000 Hz" "MiB/s")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
  endif()
endforeach()
# A base without a digit is numbered, so info finds the whole run.
execute_process(COMMAND ${ZEFTOOL} info ${OUT}/site_000.zef OUTPUT_VARIABLE info RESULT_VARIABLE rc)
string(REGEX MATCH "files in the run: ([0-9]+)" found "${info}")
if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1 EQUAL n_written)
  message(FATAL_ERROR "info found \"${found}\", the maker wrote ${n_written} files:\n${info}")
endif()
