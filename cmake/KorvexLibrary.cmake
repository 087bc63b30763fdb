# Helpers shared by every library of the project.
#
# korvex_add_shared_library(<name> [LOOKED_UP_BY_NAME] EXPORTS <list files...>
#                           SOURCES <files...>)
#   A shared library whose dynamic symbol table is limited to the export list
#   (one or more files, so that separate areas of a library keep their own).
#   The list holds one entry per line: a plain (extern "C") name, or
#   "c++ <pattern>" for exported C++ members, matched as a glob against the
#   demangled name (its typeinfo and vtable go with it). Lines starting with
#   '#' are comments. A test compares the built library with the list, and
#   fails for a plain name that no installed (marked) header declares,
#   unless the library is LOOKED_UP_BY_NAME: a module whose host finds its
#   functions with dlsym (the lazily loaded modules, the plug-ins).
#
# korvex_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#   A GoogleTest executable registered with ctest.

set(KORVEX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${KORVEX_CMAKE_DIR}/KorvexLazyLink.cmake)
include(${KORVEX_CMAKE_DIR}/KorvexTestHomes.cmake)

# Start-up of the programs linking the libraries: nothing interposes a
# library's own functions, so its calls to them are bound when it is built
# (no lookups while it loads), and the loader gets optimised hash tables.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_compile_options(-fno-semantic-interposition)
endif()
set(KORVEX_SHARED_LINK_OPTIONS "LINKER:-O1" "LINKER:--as-needed" "LINKER:--hash-style=gnu" "LINKER:-Bsymbolic-functions")

function(korvex_read_export_list list_files out_plain out_cxx)
  set(lines "")
  foreach(list_file IN LISTS list_files)
    file(STRINGS ${list_file} file_lines)
    list(APPEND lines ${file_lines})
  endforeach()
  set(plain "")
  set(cxx "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^c\\+\\+[ \t]+(.+)$")
      list(APPEND cxx "${CMAKE_MATCH_1}")
    else()
      list(APPEND plain "${line}")
    endif()
  endforeach()
  set(${out_plain} "${plain}" PARENT_SCOPE)
  set(${out_cxx} "${cxx}" PARENT_SCOPE)
endfunction()

function(korvex_add_shared_library name)
  cmake_parse_arguments(ARG "LOOKED_UP_BY_NAME" "" "EXPORTS;SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  if(ARG_LOOKED_UP_BY_NAME)
    set_property(GLOBAL APPEND PROPERTY KORVEX_LOOKED_UP_BY_NAME ${name})
  endif()
  # Versioned for the package (libx.so.3 beside libx.so, which stays the name
  # plug-in hosts and stored data load). The libraries find each other in
  # their own folder, in the build as when installed; building with the
  # installed run path also keeps CMake from padding it with empty entries,
  # which would search the current folder.
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  set_property(GLOBAL APPEND PROPERTY KORVEX_SHARED_LIBRARIES ${name})
  set(list_files "")
  foreach(f IN LISTS ARG_EXPORTS)
    list(APPEND list_files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  korvex_read_export_list("${list_files}" plain cxx)
  set(script "{\n  global:\n")
  foreach(sym IN LISTS plain)
    string(APPEND script "    ${sym};\n")
  endforeach()
  if(cxx)
    string(APPEND script "    extern \"C++\" {\n")
    # Quoted names are taken literally by the linker, so the globs stay
    # unquoted, with '?' standing for the blanks of the demangled prefixes
    # and for the parentheses and commas of parameter lists, which an
    # unquoted name cannot hold (the export check matches them exactly).
    foreach(pat IN LISTS cxx)
      string(REGEX REPLACE "[ (),]" "?" pat "${pat}")
      foreach(prefix "" "typeinfo?for?" "typeinfo?name?for?" "vtable?for?" "VTT?for?")
        string(APPEND script "      ${prefix}${pat};\n")
      endforeach()
    endforeach()
    string(APPEND script "    };\n")
  endif()
  string(APPEND script "  local: *;\n};\n")
  set(map_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${map_file}.in "${script}")
  configure_file(${map_file}.in ${map_file} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_files})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${map_file}" "LINKER:--no-undefined" ${KORVEX_SHARED_LINK_OPTIONS})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map_file})
  if(KORVEX_BUILD_TESTS)
    string(REPLACE ";" "|" joined "${list_files}")
    # The export macros of the library: those its export.h (beside its first
    # export list) defines.
    list(GET list_files 0 first_list)
    get_filename_component(list_dir ${first_list} DIRECTORY)
    set(macros "")
    if(EXISTS ${list_dir}/export.h)
      file(STRINGS ${list_dir}/export.h defines REGEX "^#define KVX_[A-Z0-9_]+_(API|CLASS)")
      foreach(d IN LISTS defines)
        string(REGEX REPLACE "^#define (KVX_[A-Z0-9_]+_(API|CLASS)).*$" "\\1" m "${d}")
        list(APPEND macros ${m})
      endforeach()
    endif()
    string(REPLACE ";" "|" macros "${macros}")
    set(declared 1)
    if(ARG_LOOKED_UP_BY_NAME)
      set(declared 0)
    endif()
    korvex_own_test_homes_here()
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> "-DLIST=${joined}"
              "-DMACROS=${macros}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DDECLARED=${declared}
              -P ${KORVEX_CMAKE_DIR}/CheckExports.cmake)
  endif()
endfunction()

function(korvex_add_test name)
  cmake_parse_arguments(ARG "CHECK_PICTURES" "" "SOURCES;LIBS" ${ARGN})
  # CHECK_PICTURES: the program builds dialogs, and fails when one of them
  # shows a picture the user-interface layer does not draw.
  if(ARG_CHECK_PICTURES)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/platform/ui/tests/missingpictures.cpp)
    list(APPEND ARG_LIBS korvexui)
  endif()
  # Each test process works in a temporary folder of its own.
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/tests/processtempdir.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests find their data wherever they are started; the environment
  # variable still overrides it.
  target_compile_definitions(${name} PRIVATE KORVEX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
  # Test names carry the generated parameter name only, never a printed
  # value: values of structures print their bytes, pointers included, and
  # would rename the test in every build.
  # A test that hangs fails after ten minutes instead of holding up the run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "KORVEX_TEST_DATA=${CMAKE_SOURCE_DIR}/testdata" TIMEOUT 600)
  # Their own home, configuration folders and profile, never the user's.
  korvex_gtest_homes(${name})
  korvex_own_test_homes_here()
endfunction()
