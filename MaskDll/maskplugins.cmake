# The mask-editor plug-ins' build, one rule for each kind of library.
include_guard(GLOBAL)

# A framework shared by a family of plug-ins (static, linked into each and
# hidden there, so two loaded plug-ins never share their module state or
# code), with its tests when it has any.
function(korvex_add_mask_framework name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC korvexui korvexplatform)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  if(KORVEX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      korvex_add_test(${name}_tests CHECK_PICTURES SOURCES ${tests} LIBS ${name})
    endif()
  endif()
endfunction()

# A plug-in that the main library's mask-editor host loads at run time from
# its own folder ("<name>.so"): its code in <name>_core over a framework, so
# that its tests link it, and the loaded module (<name>.cpp) over that. Only
# the plug-in functions leave the library; without GNU-unique symbols dlclose
# really unloads it, so its module exit runs. The tests find the module in
# KVX_<NAME>_PLUGIN.
function(korvex_add_mask_plugin name)
  cmake_parse_arguments(ARG "" "FRAMEWORK" "SOURCES;TEST_LIBS;TEST_INCLUDES" ${ARGN})
  add_library(${name}_core STATIC ${ARG_SOURCES})
  set_target_properties(${name}_core PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name}_core PUBLIC ${ARG_FRAMEWORK})
  add_library(${name} MODULE ${name}.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  target_link_libraries(${name} PRIVATE ${name}_core)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name}_core PRIVATE -fno-gnu-unique)
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  install(TARGETS ${name} LIBRARY DESTINATION lib/korvex)
  if(KORVEX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      korvex_add_test(${name}_tests CHECK_PICTURES SOURCES ${tests} LIBS ${name}_core ${ARG_TEST_LIBS})
      add_dependencies(${name}_tests ${name})
      if(ARG_TEST_INCLUDES)
        target_include_directories(${name}_tests PRIVATE ${ARG_TEST_INCLUDES})
      endif()
      string(TOUPPER ${name} upper)
      target_compile_definitions(${name}_tests PRIVATE KVX_${upper}_PLUGIN="$<TARGET_FILE:${name}>"
        KVX_PICTURE_DIR="${CMAKE_BINARY_DIR}/pictures")
    endif()
  endif()
endfunction()
