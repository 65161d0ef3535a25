# tavo_add_test(name SOURCES ... LIBS ...): one GoogleTest program whose main
# creates the Qt application object; its cases are registered with CTest one
# by one so that ctest -j spreads them over the cores.
function(tavo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tavo_test_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180)
endfunction()
