# Installs the build into PREFIX (emptied first): the installation that the
# packaging check and the examples of docs/ are built against.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -P InstallPrefix.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${err}")
endif()
