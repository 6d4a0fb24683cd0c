// Fuzz target: a .DBF alone (the whole input is the table).

#include "engine/io/memory_file_system.h"
#include "exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  voltrell::engine::io::MemoryFileSystem fs;
  fs.add("T.DBF", {data, data + size});
  voltrell::fuzz::exerciseTable(fs, "T.DBF");
  return 0;
}
