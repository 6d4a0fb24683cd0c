// Fuzz target: a .DBF with its .CDX (split as fuzz_files.h says), repaired: opened for repair,
// reindexed, and checked; a reindex that succeeds must leave an index that agrees with the
// records.

#include "engine/io/memory_file_system.h"
#include "exercise.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<voltrell::fuzz::Bytes> files = voltrell::fuzz::splitFiles({data, size}, 2);
  voltrell::engine::io::MemoryFileSystem fs;
  fs.add("T.DBF", std::move(files[0]));
  fs.add("T.CDX", std::move(files[1]));
  voltrell::fuzz::repairTable(fs, "T.DBF");
  return 0;
}
