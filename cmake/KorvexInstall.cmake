# Installation as a package: the shared libraries in a private folder
# (lib/korvex, since names like libkernel.so must not land in a system library
# folder), public headers under include/korvex, a CMake package (find_package
# (Korvex)) and pkg-config files.
#
# korvex_install_public_headers()
#   Installs the public headers of the source tree under include/korvex:
#   every header that marks an exported interface (cmake/KorvexHeaders.cmake:
#   KVX_..._API, KVX_..._CLASS, or KVX_..._EXPORT of the plug-in contracts)
#   and the project headers it includes, each at its path relative to the
#   source root (the foundation headers relative to include/), so that the
#   includes written in the sources work unchanged. No folder is named: a
#   new library's marked headers are installed without a word.
#
# korvex_install_package(<exported libraries...>)
#   Called once at the end of the top-level CMakeLists: installs every library
#   made by korvex_add_shared_library, exports the named ones (and writes their
#   pkg-config files) for consumers.

include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/KorvexHeaders.cmake)
set(KORVEX_INSTALL_LIBDIR lib/korvex)
set(KORVEX_INSTALL_INCLUDEDIR include/korvex)
set(KORVEX_INSTALL_CMAKEDIR lib/cmake/Korvex)

function(korvex_install_public_headers)
  korvex_marked_headers(pending ${CMAKE_SOURCE_DIR})
  set(done "")
  while(pending)
    list(POP_FRONT pending h)
    list(FIND done ${h} at)
    if(at GREATER -1)
      continue()
    endif()
    list(APPEND done ${h})
    get_filename_component(here ${h} DIRECTORY)
    file(STRINGS ${h} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${line}")
      foreach(candidate ${CMAKE_SOURCE_DIR}/${name} ${CMAKE_SOURCE_DIR}/include/${name} ${here}/${name})
        if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
          get_filename_component(candidate ${candidate} ABSOLUTE)
          list(APPEND pending ${candidate})
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  foreach(h IN LISTS done)
    if(h MATCHES "^${CMAKE_SOURCE_DIR}/include/")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/include ${h})
    else()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
    endif()
    get_filename_component(dir "${rel}" DIRECTORY)
    install(FILES ${h} DESTINATION ${KORVEX_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
endfunction()

# Consumers outside the build see only the installed include root and our own
# exported libraries; what a library uses from the build tree (the source
# root, imported packages) stays a build-tree property.
function(korvex_prepare_export target exported)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(new_dirs "")
  if(dirs)
    foreach(d IN LISTS dirs)
      if(d MATCHES "^\\$<")
        list(APPEND new_dirs "${d}")
      else()
        list(APPEND new_dirs "$<BUILD_INTERFACE:${d}>")
      endif()
    endforeach()
  endif()
  list(APPEND new_dirs "$<INSTALL_INTERFACE:${KORVEX_INSTALL_INCLUDEDIR}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${new_dirs}")

  get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  set(new_libs "")
  if(libs)
    foreach(l IN LISTS libs)
      list(FIND exported "${l}" at)
      if(at GREATER -1 OR l MATCHES "^\\$<")
        list(APPEND new_libs "${l}")
      else()
        list(APPEND new_libs "$<BUILD_INTERFACE:${l}>")
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${new_libs}")
endfunction()

function(korvex_install_package)
  set(exported ${ARGN})
  get_property(libraries GLOBAL PROPERTY KORVEX_SHARED_LIBRARIES)
  foreach(target IN LISTS libraries)
    list(FIND exported ${target} at)
    if(at GREATER -1)
      korvex_prepare_export(${target} "${exported}")
      install(TARGETS ${target} EXPORT KorvexTargets
        LIBRARY DESTINATION ${KORVEX_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
    else()
      install(TARGETS ${target} LIBRARY DESTINATION ${KORVEX_INSTALL_LIBDIR})
    endif()
  endforeach()
  install(EXPORT KorvexTargets NAMESPACE Korvex:: DESTINATION ${KORVEX_INSTALL_CMAKEDIR})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/KorvexConfig.cmake.in
    ${CMAKE_BINARY_DIR}/packaging/KorvexConfig.cmake
    INSTALL_DESTINATION ${KORVEX_INSTALL_CMAKEDIR}
    PATH_VARS KORVEX_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/KorvexConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/KorvexConfig.cmake
                ${CMAKE_BINARY_DIR}/packaging/KorvexConfigVersion.cmake
          DESTINATION ${KORVEX_INSTALL_CMAKEDIR})

  # pkg-config: korvex-<library>.pc, relocatable through ${pcfiledir}.
  set(KORVEX_PC_PREFIX "\${pcfiledir}/../..")
  foreach(target IN LISTS exported)
    set(KORVEX_PC_LIBRARY ${target})
    set(requires "")
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    if(libs)
      foreach(l IN LISTS libs)
        list(FIND exported "${l}" at)
        if(at GREATER -1)
          list(APPEND requires "korvex-${l}")
        endif()
      endforeach()
    endif()
    string(REPLACE ";" ", " KORVEX_PC_REQUIRES "${requires}")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/korvex-library.pc.in
      ${CMAKE_BINARY_DIR}/packaging/korvex-${target}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/korvex-${target}.pc DESTINATION lib/pkgconfig)
  endforeach()
endfunction()
