# The `format` target: clang-format over the project's own sources with the root .clang-format,
# rewriting the files in place (the files that existed when CMake last ran). Present only when
# clang-format is installed.
find_program(VOLTRELL_CLANG_FORMAT NAMES clang-format clang-format-14)
if(VOLTRELL_CLANG_FORMAT)
  set(patterns)
  foreach(folder src tests tools bench fuzz)
    list(APPEND patterns ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE format_sources ${patterns})
  add_custom_target(format
    COMMAND ${VOLTRELL_CLANG_FORMAT} -i --style=file ${format_sources}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Formatting the project's sources with .clang-format"
    VERBATIM)
endif()
