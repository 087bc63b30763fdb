# Checks that the 3D library leaves Mesa and the X-file importer to its
# modules: the library needs neither, and the korvex program (when built)
# loads neither, nor Mesa's compiler, at start-up.
# Usage: cmake -DLIB=<library> [-DPROGRAM=<program>] -P CheckLazyModules.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BinaryChecks.cmake)
set(heavy "lib(OSMesa|LLVM|assimp)[.a-zA-Z0-9_-]*\\.so")
set(errors "")
korvex_run_tool(dynamic readelf -d ${LIB})
if(dynamic MATCHES "NEEDED[^\n]*${heavy}")
  list(APPEND errors "${LIB} needs lib${CMAKE_MATCH_1}")
endif()
if(PROGRAM AND EXISTS ${PROGRAM})
  korvex_run_tool(loaded ldd ${PROGRAM})
  if(loaded MATCHES "${heavy}")
    list(APPEND errors "${PROGRAM} loads ${CMAKE_MATCH_0}")
  endif()
endif()
korvex_report_errors("Mesa and the X-file importer are loaded at start-up" "${errors}")
message(STATUS "${LIB}: Mesa and the X-file importer load only on use")
