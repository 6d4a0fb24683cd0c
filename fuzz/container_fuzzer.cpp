// Fuzz target: a database container, the .DBC with its .DCT memo file and .DCX index (three
// files, split as fuzz_files.h says).

#include "engine/io/memory_file_system.h"
#include "exercise.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<voltrell::fuzz::Bytes> files = voltrell::fuzz::splitFiles({data, size}, 3);
  voltrell::engine::io::MemoryFileSystem fs;
  fs.add("D.DBC", std::move(files[0]));
  fs.add("D.DCT", std::move(files[1]));
  fs.add("D.DCX", std::move(files[2]));
  voltrell::fuzz::exerciseContainer(fs, "D.DBC");
  return 0;
}
