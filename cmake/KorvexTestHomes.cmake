# Every test ctest runs has a home, configuration folders and a profile of
# its own, never those of the user who runs the suite: a slip in the user's
# profile would move what a test sees, and a test that writes settings
# would write the user's. The folders lie in the build tree, one per test
# (one per test program for the GoogleTest programs, whose processes each
# make a fresh one of their own as well: platform/tests/processtempdir.cpp);
# the check scripts make a fresh one too (scripts/testhome.py).
#
# korvex_test_environment(<out-var> <home>)
#   The ENVIRONMENT list that gives a test the home folder <home>.
# korvex_gtest_homes(<program>)
#   Gives the tests discovered in <program> their environment, with the
#   KORVEX_TEST_DATA of korvex_add_test.
# korvex_own_test_homes_here()
#   Every test added with add_test in the calling folder gets its own home
#   (korvex_add_test and korvex_add_shared_library call it; a folder that
#   calls add_test itself calls it too). ctest's check suite.testhomes
#   fails for a test without one.

set(KORVEX_TEST_HOMES ${CMAKE_BINARY_DIR}/testhomes)

function(korvex_test_environment out home)
  file(MAKE_DIRECTORY ${home}/.config ${home}/.local/share ${home}/.local/state ${home}/.cache)
  set(${out}
    "HOME=${home}"
    "XDG_CONFIG_HOME=${home}/.config"
    "XDG_DATA_HOME=${home}/.local/share"
    "XDG_STATE_HOME=${home}/.local/state"
    "XDG_CACHE_HOME=${home}/.cache"
    "KORVEX_PROFILE=${home}/.config/korvex-test-profile.ini")
  # A sanitizer's build runs many times slower: the tests' guards against
  # a hang give it more time (KVX_SANITIZED).
  if(KORVEX_SANITIZE)
    list(APPEND ${out} "KVX_SANITIZED=1")
  endif()
  set(${out} ${${out}} PARENT_SCOPE)
endfunction()

function(korvex_gtest_homes program)
  korvex_test_environment(env ${KORVEX_TEST_HOMES}/${program})
  list(APPEND env "KORVEX_TEST_DATA=${CMAKE_SOURCE_DIR}/testdata")
  # The discovered tests exist only when ctest reads the folder's test
  # file, after the include file gtest_discover_tests added: a second
  # include file sets their environment then (the list of names is the one
  # gtest_discover_tests leaves in <program>_TESTS). Written as a whole
  # list, which PROPERTIES of gtest_discover_tests would split.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_homes.cmake)
  file(WRITE ${file}
    "if(DEFINED ${program}_TESTS)\n"
    "  foreach(test IN LISTS ${program}_TESTS)\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${env}\")\n"
    "  endforeach()\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Registered once per folder, run when the folder's CMakeLists.txt has
# been read: every test the folder added then gets its own home. A test's
# properties can be set only from its own folder.
function(korvex_own_test_homes_here)
  cmake_language(DEFER GET_CALL_IDS ids)
  if(NOT "korvex_test_homes" IN_LIST ids)
    cmake_language(DEFER ID korvex_test_homes CALL _korvex_give_folder_tests_homes)
  endif()
endfunction()

function(_korvex_give_folder_tests_homes)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    string(MAKE_C_IDENTIFIER ${test} name)
    korvex_test_environment(env ${KORVEX_TEST_HOMES}/${name})
    # Before the test's own entries, which win where they name the same
    # variable.
    get_property(own TEST ${test} PROPERTY ENVIRONMENT)
    set_property(TEST ${test} PROPERTY ENVIRONMENT ${env} ${own})
  endforeach()
endfunction()
