# korvex_lazy_link(<target> <libraries or imported targets...>)
#   Links the target with large shared libraries that only some runs use
#   (drawing, archives, numerical solvers) so that they are opened on the
#   first call of one of their functions instead of at start-up: the target
#   gets hidden import stubs of every function the libraries define
#   (GenLazyImports.cmake, platform/lazylink/) and the libraries' include
#   folders and compile options, not the libraries. Their type information
#   objects are copied into the stubs (the C++ library compares type
#   information by name, so classes derived from theirs and casts, typeid and
#   catch work across); their other variables, vtables included, cannot be
#   reached this way: using one fails at link time. Static archives and other
#   items are linked as usual. Elsewhere than on x86-64 ELF systems, or with
#   KORVEX_LAZY_LINK off, the libraries are simply linked.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
option(KORVEX_LAZY_LINK "Open large dependencies of the libraries on first use" ON)
# Whether korvex_lazy_link writes stubs (true) or simply links.
set(KORVEX_LAZY_STUBS FALSE)
if(KORVEX_LAZY_LINK AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(KORVEX_LAZY_STUBS TRUE)
  enable_language(ASM)
endif()

function(korvex_lazy_link target)
  set(lazy "")
  set(usual "")
  set(items ${ARGN})
  while(items)
    list(POP_FRONT items item)
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
        # A library of this build: its file is known when it is built.
        list(APPEND lazy "$<TARGET_FILE:${item}>")
        add_dependencies(${target} ${item})
        continue()
      endif()
      get_target_property(location ${item} IMPORTED_LOCATION)
      if(NOT location)
        get_target_property(location ${item} IMPORTED_LOCATION_RELEASE)
      endif()
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UNKNOWN_LIBRARY" AND NOT type STREQUAL "SHARED_LIBRARY")
        list(APPEND usual ${item})
        continue()
      endif()
      target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${item},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${item},INTERFACE_COMPILE_OPTIONS>)
      target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${item},INTERFACE_COMPILE_DEFINITIONS>)
      if(location)
        list(APPEND items ${location})
      endif()
      if(links)
        list(APPEND items ${links})
      endif()
    elseif(item MATCHES "\\.so(\\.[0-9]+)*$" AND EXISTS ${item})
      list(APPEND lazy ${item})
    else()
      list(APPEND usual ${item})
    endif()
  endwhile()
  if(usual)
    target_link_libraries(${target} PRIVATE ${usual})
  endif()
  list(REMOVE_DUPLICATES lazy)
  if(NOT lazy)
    return()
  endif()
  if(NOT KORVEX_LAZY_STUBS)
    target_link_libraries(${target} PRIVATE ${lazy})
    return()
  endif()
  string(REPLACE ";" "|" joined "${lazy}")
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${target}_lazyimports.S)
  add_custom_command(OUTPUT ${stubs}
    COMMAND ${CMAKE_COMMAND} "-DLIBS=${joined}" -DOUTPUT=${stubs} -P ${KORVEX_CMAKE_DIR}/GenLazyImports.cmake
    DEPENDS ${lazy} ${KORVEX_CMAKE_DIR}/GenLazyImports.cmake
    COMMENT "Import stubs of ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${stubs}
    ${PROJECT_SOURCE_DIR}/platform/lazylink/lazylink.S ${PROJECT_SOURCE_DIR}/platform/lazylink/lazylink.cpp)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
