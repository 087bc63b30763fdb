# Checks that the numerical routines of the linear library stay inside it:
# the library neither exports nor imports any Fortran symbol (names ending
# in an underscore), does not load the shared SLICOT, LAPACK or BLAS, and
# defines its own local argument-error reporter xerbla_.
# Usage: cmake -DLIB=<library> -P CheckFortranLocal.cmake
execute_process(COMMAND nm -D --format=posix ${LIB} OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${dyn}")
set(errors "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([a-z][a-z0-9_]*_) [A-Za-z]")
    list(APPEND errors "dynamic Fortran symbol: ${CMAKE_MATCH_1}")
  endif()
endforeach()

execute_process(COMMAND readelf -d ${LIB} OUTPUT_VARIABLE dynamic)
if(dynamic MATCHES "lib(slicot|lapack|blas|openblas)[.a-z0-9_-]*\\.so")
  list(APPEND errors "loads a shared numerical library: ${CMAKE_MATCH_0}")
endif()

execute_process(COMMAND nm --format=posix ${LIB} OUTPUT_VARIABLE all)
if(NOT all MATCHES "(^|\n)xerbla_ t ")
  list(APPEND errors "no local definition of xerbla_")
endif()

if(errors)
  string(REPLACE ";" "\n  " text "${errors}")
  message(FATAL_ERROR "${LIB}:\n  ${text}")
endif()
message(STATUS "${LIB}: numerical routines are local")
