# Sanitizer build: KORVEX_SANITIZE lists the sanitizers for every target of
# the project (for example "address,undefined", as `make test-asan` does).
# A failed check ends the program, so that ctest sees it.
set(KORVEX_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), empty for none")

if(KORVEX_SANITIZE)
  add_compile_options(-fsanitize=${KORVEX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KORVEX_SANITIZE})
endif()

# UBSan's vptr check needs the type information of every polymorphic class
# whose members a target reaches. The kernel exports only its interface, so a
# target that reaches into its other classes (the main library's facade,
# dialogs and run settings work on the kernel's systems and solvers) is built
# without that one check, and so is whatever links that target's objects (its
# tests); every other target keeps it.
function(korvex_without_vptr_check)
  if(KORVEX_SANITIZE MATCHES "undefined|vptr")
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PUBLIC -fno-sanitize=vptr)
    endforeach()
  endif()
endfunction()
