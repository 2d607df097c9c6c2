# add_acctsort_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with ctest.
function(add_acctsort_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} acctsort_test_support GTest::gtest
    GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ACCTSORT_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  include(GoogleTest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()
