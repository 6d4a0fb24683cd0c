# How tests are built and registered: procedure tests with GoogleTest, window tests with
# Qt Test on the offscreen platform.

# The project's warnings for a test target. GCC 12 at -O3 reports -Wrestrict, -Warray-bounds,
# -Wstringop-overread and -Wmaybe-uninitialized inside libstdc++ and GoogleTest code that
# tests inline (string concatenation, vector growth, parameter generators); those known false
# positives are off for tests built with it.
function(voltrell_test_warnings target)
  voltrell_warnings(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds -Wno-stringop-overread
      -Wno-maybe-uninitialized)
  endif()
endfunction()

# voltrell_unit_tests(<target> SOURCES <files> LIBS <libraries> [PREFIX <name prefix>]
#                     [ENVIRONMENT <VAR=value>])
# Parameterised tests are listed by their index, not by a dump of their parameter's bytes.
function(voltrell_unit_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;ENVIRONMENT" "SOURCES;LIBS")
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest_main)
  voltrell_test_warnings(${target})
  set(discovery DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  if(arg_PREFIX)
    list(APPEND discovery TEST_PREFIX ${arg_PREFIX})
  endif()
  if(arg_ENVIRONMENT)
    list(APPEND discovery PROPERTIES ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  gtest_discover_tests(${target} ${discovery})
endfunction()

# voltrell_window_test(<name> TEST <ctest name> LIBS <libraries> [SOURCES <more files>]
#                      [ENVIRONMENT <VAR=value>...])
# Builds <name>.cpp (with the scripted services) and runs it offscreen.
function(voltrell_window_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST" "LIBS;SOURCES;ENVIRONMENT")
  add_executable(${name} ${name}.cpp ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LIBS} voltrell_forms_testing Qt6::Test)
  voltrell_test_warnings(${name})
  add_test(NAME ${arg_TEST} COMMAND ${name})
  set_tests_properties(${arg_TEST} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${arg_ENVIRONMENT}")
endfunction()

# voltrell_screens_program(<name> LIBS <libraries>)
# A program that renders windows to pictures for looking at their layouts; not a test.
function(voltrell_screens_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS")
  add_executable(${name} ${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test)
  voltrell_warnings(${name})
endfunction()
