# The headers of the source tree, shared by the installation and the checks
# of exports and of the installed package.
#
# korvex_source_headers(<out> <source dir>)
#   Every header (*.h) of the tree but those of tests, benchmarks and fuzz
#   targets, in every folder but build trees (a folder holding a
#   CMakeCache.txt, or CMakeFiles while it is first configured) and hidden
#   ones.
#
# korvex_marked_headers(<out> <source dir>)
#   Those of them that mark an exported interface (KVX_..._API,
#   KVX_..._CLASS, or KVX_..._EXPORT of the plug-in contracts): the public
#   headers, installed with the project headers they include.

set(KORVEX_EXPORT_MARK "KVX_[A-Z0-9_]+_(API|CLASS|EXPORT)")

function(korvex_source_headers out source_dir)
  file(GLOB tops LIST_DIRECTORIES true ${source_dir}/*)
  set(headers "")
  foreach(top IN LISTS tops)
    get_filename_component(name ${top} NAME)
    if(IS_DIRECTORY ${top} AND NOT EXISTS ${top}/CMakeCache.txt AND NOT EXISTS ${top}/CMakeFiles
       AND NOT name MATCHES "^\\.")
      file(GLOB_RECURSE found ${top}/*.h)
      foreach(h IN LISTS found)
        # Judged by the path inside the tree: a checkout may itself lie in a
        # folder called tests.
        file(RELATIVE_PATH rel ${source_dir} ${h})
        if(NOT rel MATCHES "(^|/)(tests|bench|fuzz)/")
          list(APPEND headers ${h})
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

function(korvex_marked_headers out source_dir)
  korvex_source_headers(headers ${source_dir})
  set(marked_headers "")
  foreach(h IN LISTS headers)
    file(STRINGS ${h} marked REGEX "${KORVEX_EXPORT_MARK}")
    if(marked)
      list(APPEND marked_headers ${h})
    endif()
  endforeach()
  set(${out} "${marked_headers}" PARENT_SCOPE)
endfunction()
