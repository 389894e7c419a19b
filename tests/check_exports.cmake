# Fails unless every symbol the shared library defines for its users, of
# whatever kind (functions, data, weak, unique, indirect), is a zefReader_
# export, a known export is among them, and the file layer's test seam is not
# in the library at all.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(bad "")
set(exports 0)
set(found_export FALSE)
foreach(line ${lines})
  if(line STREQUAL "")
    continue()
  endif()
  # "<value> <kind> <name>"; the name is the last field.
  string(REGEX MATCH "[^ ]+$" sym "${line}")
  if(sym MATCHES "^zefReader_")
    math(EXPR exports "${exports} + 1")
    if(sym STREQUAL "zefReader_readLog")
      set(found_export TRUE)
    endif()
  else()
    list(APPEND bad "${line}")
  endif()
endforeach()
if(bad)
  list(LENGTH bad n_bad)
  string(REPLACE ";" "\n  " shown "${bad}")
  message(FATAL_ERROR "${n_bad} symbols exported besides zefReader_*:\n  ${shown}")
endif()
if(NOT found_export)
  message(FATAL_ERROR "zefReader_readLog is not exported")
endif()

# The whole symbol table, local symbols included: the seam's functions are
# compiled into the static archive only.
execute_process(COMMAND nm ${LIB} OUTPUT_VARIABLE all RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0 AND all MATCHES "zf_fault")
  message(FATAL_ERROR "the file layer's fault seam is in ${LIB}")
endif()
message(STATUS "only zefReader_* symbols are exported (${exports})")
