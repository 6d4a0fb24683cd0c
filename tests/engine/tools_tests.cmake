# Code page and container tests, in their own executable.
add_executable(engine_tools_tests
  ${CMAKE_CURRENT_LIST_DIR}/codepage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/container_property_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/container_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/test_support.cpp
)
target_include_directories(engine_tools_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(engine_tools_tests PRIVATE voltrell_engine voltrell_engine_testing GTest::gtest_main)
target_compile_definitions(engine_tools_tests PRIVATE
  VOLTRELL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
voltrell_test_warnings(engine_tools_tests)
gtest_discover_tests(engine_tools_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
