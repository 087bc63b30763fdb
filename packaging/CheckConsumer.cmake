# Checks the installation in PREFIX (packaging/InstallPrefix.cmake): the
# libraries' places, targets and pkg-config files, every marked header of the
# sources installed, every exported C function declared by an installed
# header; then builds and runs the consumer against it.
# Usage: cmake -DPREFIX=<prefix> -DWORK_DIR=<dir> -DCONSUMER_DIR=<dir>
#              -DSOURCE_DIR=<dir> -DCXX=<compiler> [-DASIDE=<lib>[|<lib>...]]
#              [-DFOLDERS=<lib>=<source folder>[|...]]
#              -P CheckConsumer.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/KorvexHeaders.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Declarations.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${PREFIX})
string(REPLACE "|" ";" ASIDE "${ASIDE}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# The libraries keep their private folder and versioned names.
foreach(lib korvexplatform kernel linear simulator)
  if(NOT EXISTS ${prefix}/lib/korvex/lib${lib}.so.3)
    message(FATAL_ERROR "not installed: lib/korvex/lib${lib}.so.3")
  endif()
endforeach()
file(GLOB stray ${prefix}/lib/lib*.so*)
if(stray)
  message(FATAL_ERROR "libraries outside lib/korvex: ${stray}")
endif()

# Every installed library has its imported target and its pkg-config file.
file(GLOB installed RELATIVE ${prefix}/lib/korvex ${prefix}/lib/korvex/lib*.so)
file(GLOB targets_files ${prefix}/lib/cmake/Korvex/KorvexTargets*.cmake)
set(targets_text "")
foreach(f IN LISTS targets_files)
  file(READ ${f} text)
  string(APPEND targets_text "${text}")
endforeach()
set(missing "")
foreach(so IN LISTS installed)
  string(REGEX REPLACE "^lib(.*)\\.so$" "\\1" lib "${so}")
  if(NOT EXISTS ${prefix}/lib/pkgconfig/korvex-${lib}.pc)
    list(APPEND missing "lib/pkgconfig/korvex-${lib}.pc")
  endif()
  string(FIND "${targets_text}" "add_library(Korvex::${lib} " at)
  if(at EQUAL -1)
    list(APPEND missing "target Korvex::${lib}")
  endif()
endforeach()

# Every header of the sources that marks an exported interface is installed,
# wherever it lies.
korvex_marked_headers(marked ${SOURCE_DIR})
foreach(h IN LISTS marked)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${h})
  string(REGEX REPLACE "^include/" "" rel "${rel}")
  if(NOT EXISTS ${prefix}/include/korvex/${rel})
    list(APPEND missing "include/korvex/${rel}")
  endif()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " text "${missing}")
  message(FATAL_ERROR "not installed:\n  ${text}")
endif()

string(REPLACE "|" ";" FOLDERS "${FOLDERS}")
korvex_check_declarations(${prefix} ${WORK_DIR} ${CXX} "${ASIDE}" "${FOLDERS}")

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer)
message(STATUS "find_package consumer: ${last_output}")

# pkg-config
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(${PKG_CONFIG} --cflags --libs korvex-simulator korvex-korvexui korvex-korvexplatform)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 ${CONSUMER_DIR}/consumer.cpp ${flags} -o ${WORK_DIR}/pc-consumer)
run(${WORK_DIR}/pc-consumer)
message(STATUS "pkg-config consumer: ${last_output}")
