# Warning flags for the project's own code.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall>
)
if(KORVEX_DIAGNOSTICS)
  add_compile_definitions(KORVEX_DIAGNOSTICS=1)
endif()
