# Shared by the scripts (cmake -P) that check built binaries.

# Runs a tool (its command line after <out>) and sets <out> to what it
# printed; the check stops when the tool fails.
function(korvex_run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Stops the check with one line per error under <title> when there are any.
function(korvex_report_errors title errors)
  if(errors)
    string(REPLACE ";" "\n  " text "${errors}")
    message(FATAL_ERROR "${title}:\n  ${text}")
  endif()
endfunction()
