# Writes the import stubs of a library linked lazily (see KorvexLazyLink.cmake):
# one stub per function the given shared libraries define, each jumping
# through a slot that the first call fills (platform/lazylink/), and hidden
# copies of the type information objects they export (typeinfo for X and
# its name), so that classes derived from theirs, dynamic_cast, typeid and
# catch need nothing of them at start-up. The C++ library compares type
# information by name on this platform, so a copy and the original match.
# Usage: cmake -DLIBS=<lib1|lib2|...> -DOUTPUT=<file.S> -P GenLazyImports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/BinaryChecks.cmake)
string(REPLACE "|" ";" libs "${LIBS}")
set(stubs "")
set(names "")
set(name_offsets "")
set(library_of "")
set(library_names "")
set(library_offsets "")
set(count 0)
set(library_index 0)
set(type_info "")
set(type_names "")

# Appends to type_info a copy of every type information object <lib> exports
# (<symbols>: its readelf --dyn-syms), word by word: a word the loader
# relocates against a symbol (the C++ library's vtable of type information
# classes, the name, a base class's type information) names the same symbol,
# which for names and bases of these libraries is the copy written here;
# any other word keeps the library's bytes. A word relocated otherwise (an
# object the library does not export) stops the build.
function(korvex_copy_type_information lib symbols)
  string(REGEX MATCHALL "[^\n]*: [0-9a-f]+ +[0-9]+ OBJECT +(GLOBAL|WEAK) +(DEFAULT|PROTECTED) +[0-9]+ _ZTI[A-Za-z0-9_]+(@@[^ \n]*)?" objects "${symbols}")
  if(NOT objects)
    return()
  endif()
  korvex_run_tool(relocations readelf -W -r ${lib})
  string(REGEX MATCHALL "[^\n]*R_X86_64_[A-Z0-9_]+[^\n]*" relocations "${relocations}")
  foreach(r IN LISTS relocations)
    if(r MATCHES "^([0-9a-f]+) +[0-9a-f]+ +R_X86_64_64 +[0-9a-f]+ +([A-Za-z_][A-Za-z0-9_.]*)(@[^ ]*)? \\+ ([0-9a-f]+)$")
      math(EXPR at "0x${CMAKE_MATCH_1}")
      set(relocated_${at} "${CMAKE_MATCH_2}+0x${CMAKE_MATCH_4}")
    elseif(r MATCHES "^([0-9a-f]+) +[0-9a-f]+ +(R_X86_64_[A-Z0-9_]+)")
      math(EXPR at "0x${CMAKE_MATCH_1}")
      set(relocated_${at} "!${CMAKE_MATCH_2}")
    endif()
  endforeach()
  korvex_run_tool(segments readelf -W -l ${lib})
  string(REGEX MATCHALL "LOAD +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+" loads "${segments}")
  foreach(line IN LISTS objects)
    string(REGEX MATCH ": ([0-9a-f]+) +([0-9]+) OBJECT.* (_ZTI[A-Za-z0-9_]+)" _ "${line}")
    math(EXPR address "0x${CMAKE_MATCH_1}")
    set(size ${CMAKE_MATCH_2})
    set(sym ${CMAKE_MATCH_3})
    if(DEFINED copied_${sym})
      continue()
    endif()
    set(copied_${sym} 1)
    set(copied_${sym} 1 PARENT_SCOPE)
    math(EXPR rest "${size} % 8")
    if(size EQUAL 0 OR NOT rest EQUAL 0)
      message(FATAL_ERROR "${lib}: ${sym} has an unexpected size (${size})")
    endif()
    set(file_offset "")
    foreach(load IN LISTS loads)
      string(REGEX MATCH "LOAD +(0x[0-9a-f]+) +(0x[0-9a-f]+) +0x[0-9a-f]+ +(0x[0-9a-f]+)" _ "${load}")
      math(EXPR end "${CMAKE_MATCH_2} + ${CMAKE_MATCH_3}")
      if(address GREATER_EQUAL CMAKE_MATCH_2 AND address LESS end)
        math(EXPR file_offset "${address} - ${CMAKE_MATCH_2} + ${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(file_offset STREQUAL "")
      message(FATAL_ERROR "${lib}: ${sym} lies outside the file's contents")
    endif()
    file(READ ${lib} bytes OFFSET ${file_offset} LIMIT ${size} HEX)
    set(words "")
    foreach(word RANGE 0 ${size} 8)
      if(word EQUAL size)
        break()
      endif()
      math(EXPR at "${address} + ${word}")
      if(NOT DEFINED relocated_${at})
        math(EXPR hex "${word} * 2")
        string(SUBSTRING "${bytes}" ${hex} 16 data)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," data "${data}")
        string(REGEX REPLACE ",$" "" data "${data}")
        string(APPEND words "        .byte ${data}\n")
      elseif(relocated_${at} MATCHES "^!(.*)")
        message(FATAL_ERROR "${lib}: ${sym} refers to an object the library does not export (${CMAKE_MATCH_1})")
      else()
        string(APPEND words "        .quad ${relocated_${at}}\n")
        # The names are written here too: a type's name is its mangled name.
        if(relocated_${at} MATCHES "^_ZTS([A-Za-z0-9_]+)\\+0x0$" AND NOT DEFINED named_${CMAKE_MATCH_1})
          set(named_${CMAKE_MATCH_1} 1)
          set(named_${CMAKE_MATCH_1} 1 PARENT_SCOPE)
          set(name _ZTS${CMAKE_MATCH_1})
          string(APPEND type_names "        .weak ${name}\n        .hidden ${name}\n        .type ${name}, @object\n"
            "${name}: .asciz \"${CMAKE_MATCH_1}\"\n        .size ${name}, .-${name}\n")
        endif()
      endif()
    endforeach()
    string(APPEND type_info "        .weak ${sym}\n        .hidden ${sym}\n        .type ${sym}, @object\n"
      "        .size ${sym}, ${size}\n        .p2align 3\n${sym}:\n${words}")
  endforeach()
  set(type_info "${type_info}" PARENT_SCOPE)
  set(type_names "${type_names}" PARENT_SCOPE)
endfunction()

foreach(lib IN LISTS libs)
  korvex_run_tool(dynamic readelf -d ${lib})
  if(dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
    set(soname ${CMAKE_MATCH_1})
  else()
    get_filename_component(soname ${lib} NAME)
  endif()
  string(APPEND library_names ".Llib${library_index}: .asciz \"${soname}\"\n")
  string(APPEND library_offsets "        .long .Llib${library_index} - kvx_lazy_library_names\n")
  korvex_run_tool(symbols readelf -W --dyn-syms ${lib})
  # Defined functions only (a variable cannot be reached through a stub); the
  # default version of a versioned name, never an older one.
  string(REGEX MATCHALL "[^\n]*(FUNC|IFUNC) +(GLOBAL|WEAK) +(DEFAULT|PROTECTED) +[0-9]+ [^\n]*" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES " ([A-Za-z_][A-Za-z0-9_]*)(@@[^ ]*)?$")
      continue()
    endif()
    set(sym ${CMAKE_MATCH_1})
    if(sym MATCHES "^_(init|fini)$" OR DEFINED seen_${sym})
      continue()
    endif()
    set(seen_${sym} 1)
    string(APPEND stubs
      "        .globl ${sym}\n        .hidden ${sym}\n        .type ${sym}, @function\n${sym}:\n"
      "        movq kvx_lazy_slots+${count}*8(%rip), %r11\n        testq %r11, %r11\n        jz 1f\n"
      "        jmpq *%r11\n1:      movl $${count}, %r11d\n        jmp kvx_lazy_enter\n"
      "        .size ${sym}, .-${sym}\n")
    string(APPEND names ".Lname${count}: .asciz \"${sym}\"\n")
    string(APPEND name_offsets "        .long .Lname${count} - kvx_lazy_names\n")
    string(APPEND library_of "        .byte ${library_index}\n")
    math(EXPR count "${count} + 1")
  endforeach()
  korvex_copy_type_information(${lib} "${symbols}")
  math(EXPR library_index "${library_index} + 1")
endforeach()
if(library_index GREATER 255)
  message(FATAL_ERROR "too many libraries linked lazily")
endif()
set(text "// Generated by cmake/GenLazyImports.cmake from: ${LIBS}\n"
  "#if defined(__x86_64__) && defined(__ELF__)\n        .text\n${stubs}"
  "        .bss\n        .globl kvx_lazy_slots\n        .hidden kvx_lazy_slots\n        .p2align 3\n"
  "kvx_lazy_slots:\n        .zero ${count}*8+8\n"
  "        .section .rodata\n"
  "        .globl kvx_lazy_names, kvx_lazy_name_offsets, kvx_lazy_library_of, kvx_lazy_library_names, kvx_lazy_library_offsets\n"
  "        .hidden kvx_lazy_names, kvx_lazy_name_offsets, kvx_lazy_library_of, kvx_lazy_library_names, kvx_lazy_library_offsets\n"
  "        .p2align 2\nkvx_lazy_name_offsets:\n${name_offsets}        .long 0\n"
  "kvx_lazy_library_offsets:\n${library_offsets}        .long 0\n"
  "kvx_lazy_library_of:\n${library_of}        .byte 0\n"
  "kvx_lazy_names:\n${names}"
  "kvx_lazy_library_names:\n${library_names}"
  "        .section .data.rel.ro,\"aw\"\n${type_info}"
  "        .section .rodata\n${type_names}"
  "#endif\n        .section .note.GNU-stack,\"\",@progbits\n")
string(JOIN "" text ${text})
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
