# Compares the defined dynamic symbols of a shared library with its export
# list: every plain name must be exported, and every exported symbol must be a
# listed plain name or match a listed C++ pattern. With MACROS (the library's
# export macros, joined by '|') and SOURCE_DIR, every function that a header
# of the source tree marks with one of them must be exported too: a C++
# pattern that matches nothing leaves the function local without a word.
# With DECLARED=1 and SOURCE_DIR, every plain name must be named in a header
# that marks an exported interface (the installed headers), so that a front
# end finds its declaration; the packaging test compiles and links each one
# through the installed headers.
# Usage: cmake -DLIB=<library> -DLIST=<export list>[|<export list>...]
#              [-DMACROS=<macro>[|<macro>...] -DSOURCE_DIR=<dir>] [-DDECLARED=1]
#              -P CheckExports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/KorvexLibrary.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/BinaryChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KorvexHeaders.cmake)
string(REPLACE "|" ";" LIST "${LIST}")
korvex_read_export_list("${LIST}" plain cxx)

korvex_run_tool(raw nm -D --defined-only --format=posix ${LIB})
korvex_run_tool(demangled nm -D --defined-only --format=posix -C ${LIB})
string(REPLACE "\n" ";" raw_lines "${raw}")
string(REPLACE "\n" ";" dem_lines "${demangled}")

set(regexes "")
foreach(pat IN LISTS cxx)
  # Globs as the linker reads them: '*' any text, '?' any one character.
  string(REGEX REPLACE "([][.^$+()|\\\\])" "\\\\\\1" rx "${pat}")
  string(REPLACE "*" ".*" rx "${rx}")
  string(REPLACE "?" "." rx "${rx}")
  foreach(prefix "" "typeinfo for " "typeinfo name for " "vtable for " "VTT for ")
    list(APPEND regexes "^${prefix}${rx}$")
  endforeach()
endforeach()

set(errors "")
set(found_plain "")
list(LENGTH raw_lines n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last})
  list(GET raw_lines ${i} rline)
  if(rline STREQUAL "")
    continue()
  endif()
  list(GET dem_lines ${i} dline)
  string(REGEX REPLACE " [A-Za-z] [0-9a-fA-F]*( [0-9a-fA-F]+)?$" "" rname "${rline}")
  string(REGEX REPLACE " [A-Za-z] [0-9a-fA-F]*( [0-9a-fA-F]+)?$" "" dname "${dline}")
  string(REGEX REPLACE "@.*$" "" rname "${rname}")
  if(rname MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    continue()
  endif()
  list(FIND plain "${rname}" at)
  if(at GREATER -1)
    list(APPEND found_plain "${rname}")
    continue()
  endif()
  set(ok FALSE)
  foreach(rx IN LISTS regexes)
    if(dname MATCHES "${rx}")
      set(ok TRUE)
      break()
    endif()
  endforeach()
  if(NOT ok)
    list(APPEND errors "exported but not listed: ${dname}")
  endif()
endforeach()

foreach(sym IN LISTS plain)
  list(FIND found_plain "${sym}" at)
  if(at EQUAL -1)
    list(APPEND errors "listed but not exported: ${sym}")
  endif()
endforeach()

# The functions the headers mark as exported, by their unqualified names.
string(REPLACE "|" ";" MACROS "${MACROS}")
if(MACROS AND SOURCE_DIR)
  set(exported_names ";")
  foreach(dline IN LISTS dem_lines)
    string(REGEX REPLACE " [A-Za-z] [0-9a-fA-F]*( [0-9a-fA-F]+)?$" "" dname "${dline}")
    string(REGEX REPLACE "@.*$" "" dname "${dname}")
    string(REGEX REPLACE "\\[abi:[^]]*\\]" "" dname "${dname}")
    string(REGEX REPLACE "[(<].*$" "" dname "${dname}")
    string(REGEX REPLACE "^.*(::| )" "" dname "${dname}")
    string(APPEND exported_names "${dname};")
  endforeach()
  korvex_source_headers(headers ${SOURCE_DIR})
  foreach(macro IN LISTS MACROS)
    foreach(h IN LISTS headers)
      file(STRINGS ${h} marked REGEX "${macro}")
      # A line's final backslash would escape the list's separator.
      string(REPLACE "\\;" ";" marked "${marked}")
      if(NOT marked)
        continue()
      endif()
      # The parameters of function-like macros: a declaration inside a macro
      # body names a parameter, not a function.
      file(STRINGS ${h} defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_0-9]+\\(")
      string(REPLACE "\\;" ";" defines "${defines}")
      set(macro_parameters ";")
      foreach(d IN LISTS defines)
        string(REGEX REPLACE "^[^(]*\\(([^)]*)\\).*$" "\\1" params "${d}")
        string(REGEX REPLACE "[ \t]" "" params "${params}")
        string(REPLACE "," ";" params "${params}")
        string(APPEND macro_parameters "${params};")
      endforeach()
      foreach(line IN LISTS marked)
        # Comments, classes, operators and token pasting name no function
        # here.
        if(line MATCHES "^[ \t]*(#|//)" OR line MATCHES "(class|struct)[ \t]+${macro}" OR line MATCHES "##"
           OR NOT line MATCHES "${macro}[^(]*[A-Za-z_0-9][ \t]*\\(" OR line MATCHES "operator")
          continue()
        endif()
        string(REGEX REPLACE "^.*${macro}[^(]*[^A-Za-z_0-9(]([A-Za-z_][A-Za-z_0-9]*)[ \t]*\\(.*$" "\\1" fn "${line}")
        string(FIND "${macro_parameters}" ";${fn};" parameter)
        string(FIND "${exported_names}" ";${fn};" at)
        if(at EQUAL -1 AND parameter EQUAL -1)
          file(RELATIVE_PATH rel ${SOURCE_DIR} ${h})
          list(APPEND errors "marked ${macro} in ${rel} but not exported: ${fn}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

# Every plain name is named in an installed header: outside comments, as a
# whole word (a declaration written through a macro names it as an
# argument).
if(DECLARED AND SOURCE_DIR)
  korvex_marked_headers(public ${SOURCE_DIR})
  set(words ";")
  foreach(h IN LISTS public)
    file(READ ${h} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*" found "${text}")
    string(APPEND words "${found};")
  endforeach()
  foreach(sym IN LISTS plain)
    string(FIND "${words}" ";${sym};" at)
    if(at EQUAL -1)
      list(APPEND errors "exported but declared in no installed header: ${sym}")
    endif()
  endforeach()
endif()

korvex_report_errors("${LIB}" "${errors}")
message(STATUS "${LIB}: exports match ${LIST}")
