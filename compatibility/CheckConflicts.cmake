# The grammar keeps exactly its known conflicts (all resolved the usual way:
# shift before reduce, the earlier rule first); a changed count means a
# changed language.
execute_process(COMMAND ${BISON} -o /dev/null ${GRAMMAR} ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bison failed: ${out}")
endif()
if(NOT out MATCHES "82 shift/reduce conflicts" OR NOT out MATCHES "22 reduce/reduce conflicts")
  message(FATAL_ERROR "unexpected conflicts: ${out}")
endif()
