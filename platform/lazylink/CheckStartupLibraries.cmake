# Checks that a program (korvex) and the library Python opens (libsimulator)
# load none of the large libraries left to the import stubs at start-up, and
# that a run of a small model and a process that only loads the library open
# none of them later either.
# Usage: cmake -DPROGRAM=<program> -DLIB=<library> [-DPROBE=<dlopen_probe>]
#              [-DMODEL=<model file> -DWORK=<folder>] -P CheckStartupLibraries.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BinaryChecks.cmake)
set(heavy "lib(korvexui|korvexdraw|bundler|korvex3d|linear|unitseditor|cairo|pango[a-z0-9-]*|glib|gobject|fontconfig|freetype|harfbuzz|uemf|zip|crypto|jpeg|png16|z|gfortran|quadmath|minpack|sundials_[a-z]+)[.a-zA-Z0-9_-]*\\.so")
set(errors "")

# Adds "<what> <verb> <names>" to the errors when the text names large libraries.
function(note_heavy what verb text)
  string(REGEX MATCHALL "${heavy}" found "${text}")
  if(found)
    list(REMOVE_DUPLICATES found)
    list(JOIN found ", " names)
    list(APPEND errors "${what} ${verb} ${names}")
    set(errors "${errors}" PARENT_SCOPE)
  endif()
endfunction()

foreach(binary ${PROGRAM} ${LIB})
  if(NOT EXISTS ${binary})
    continue()  # not part of this build
  endif()
  korvex_run_tool(loaded ldd ${binary})
  note_heavy("${binary}" loads "${loaded}")
endforeach()

# Runs a command with the loader naming every file it opens (LD_DEBUG=files,
# on stderr) and adds an error when one is a large library.
function(check_opened what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE trace)
  if(NOT rc EQUAL 0)
    string(REGEX REPLACE "[^\n]*file=[^\n]*\n?|[^\n]*(calling|transferring|initialize) [^\n]*\n?" "" said "${trace}")
    list(APPEND errors "${what} failed (${rc}): ${out}${said}")
    set(errors "${errors}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "file=[^ ]+" opened "${trace}")
  note_heavy("${what}" opens "${opened}")
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

if(PROBE AND EXISTS ${PROBE} AND EXISTS ${LIB})
  check_opened("a process that only loads ${LIB}" ${PROBE} ${LIB})
endif()
if(MODEL AND EXISTS ${PROGRAM})
  check_opened("${PROGRAM} run ${MODEL}" ${PROGRAM} run ${MODEL} --csv ${WORK}/startup_run.csv)
endif()
korvex_report_errors("Libraries linked lazily are loaded at start-up" "${errors}")
message(STATUS "${PROGRAM} and ${LIB} open their large dependencies on first use")
