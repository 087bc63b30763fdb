# Checks that the engine carries its own BLAS and LAPACK: the library loads
# no shared BLAS or LAPACK (whichever the system chose) and exports no
# Fortran symbol. Usage: cmake -DLIB=<library> -P CheckBlasLocal.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/BinaryChecks.cmake)
korvex_run_tool(dynamic readelf -d ${LIB})
set(errors "")
if(dynamic MATCHES "lib(lapack|blas|openblas|blis|mkl)[.a-z0-9_-]*\\.so")
  list(APPEND errors "loads a shared numerical library: ${CMAKE_MATCH_0}")
endif()
korvex_run_tool(exported nm -D --defined-only --format=posix ${LIB})
string(REPLACE "\n" ";" lines "${exported}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([a-z][a-z0-9_]*_) [A-Za-z]")
    list(APPEND errors "exports the Fortran symbol ${CMAKE_MATCH_1}")
  endif()
endforeach()
korvex_report_errors("${LIB}" "${errors}")
message(STATUS "${LIB}: BLAS and LAPACK are local")
