# tavo_add_test(name SOURCES ... LIBS ...): one GoogleTest program whose main
# creates the Qt application object; its cases are registered with CTest one
# by one so that ctest -j spreads them over the cores. Each case carries the
# label of its top folder under tests/ (shared, server, client, ...), so the
# sanitizer build can build and run the shared and server tests alone. The
# client's tests run each case with a keeper of unconfirmed writes of its own
# (tests/support/TestWriteKeeper.h).
#
# RETRY_MATRIX: the program holds cases of the fault plan's whole retry
# matrix (test suites named *RetryMatrix*). They carry the label
# keeper-matrix instead, and skip unless TAVO_KEEPER_MATRIX is set
# (make test-keeper-matrix), so that ctest and make test leave them out.
function(tavo_add_test name)
  cmake_parse_arguments(T "RETRY_MATRIX" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tavo_test_main)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" _label "${_rel}")
  if(_label STREQUAL "client")
    target_link_libraries(${name} PRIVATE tavo_test_keeper)
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVO_TESTS_${_label} ${name})
  if(NOT T_RETRY_MATRIX)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS ${_label})
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST TEST_FILTER "-*RetryMatrix*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS ${_label})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST TEST_FILTER "*RetryMatrix*" TEST_LIST ${name}_MATRIX_TESTS
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 3600 LABELS keeper-matrix
      SKIP_REGULAR_EXPRESSION keeper-matrix-not-asked)
endfunction()
