# The declaration check on a prefix of its own: one library, libdemo.so,
# exports kvx_demo_one and kvx_demo_two; its installed header declares
# both (CASE complete), leaves one out (CASE missing) or declares one
# without C linkage (CASE cxx). The check must pass only for complete; the
# test of each other case expects this script to fail.
# Usage: cmake -DCASE=<case> -DWORK_DIR=<dir> -DCXX=<compiler> -P DeclarationsCase.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../Declarations.cmake)
set(work ${WORK_DIR}/${CASE})
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${prefix}/lib/korvex ${prefix}/include/korvex/demo)
file(WRITE ${work}/demo.cpp [=[
extern "C" __attribute__((visibility("default"))) int kvx_demo_one(int x) { return x + 1; }
extern "C" __attribute__((visibility("default"))) int kvx_demo_two(int x) { return x + 2; }
]=])
execute_process(COMMAND ${CXX} -shared -fPIC ${work}/demo.cpp -o ${prefix}/lib/korvex/libdemo.so RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot build the demo library")
endif()
set(one [=[extern "C" int kvx_demo_one(int x);]=])
if(CASE STREQUAL "complete")
  set(two [=[extern "C" int kvx_demo_two(int x);]=])
elseif(CASE STREQUAL "cxx")
  set(two [=[int kvx_demo_two(int x);]=])
else()
  set(two "// kvx_demo_two is not declared here")
endif()
file(WRITE ${prefix}/include/korvex/demo/demo.h "#pragma once\n${one}\n${two}\n")
korvex_check_declarations(${prefix} ${work} ${CXX} "" "demo=demo")
