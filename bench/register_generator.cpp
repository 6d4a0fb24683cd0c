/*
 * Builds the tables that the register and report benchmarks measure on, with random parts drawn
 * from a fixed seed. A forked child fills the folder and exits, while the parent waits for it and
 * then hands back the path. Each table gets its tags while still empty and then its rows in
 * batches, appliances before tests. Tests refer to appliances by the padded number, so ASSETNO and
 * CODE must both keep the form that number10 gives.
 */
#include "register_generator.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>

#include "bench_support.h"
#include "engine/table.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::bench {
namespace {

using engine::Table;
namespace f = store::fields;

constexpr int kChunk = 20000;

const char* const kWords[] = {"KETTLE",  "DRILL",   "TOASTER", "LAMP",    "HEATER",
                              "MONITOR", "FAN",     "SAW",     "PRINTER", "RADIO",
                              "IRON",    "GRINDER", "VACUUM",  "CHARGER"};

std::string digits(std::mt19937& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

std::unique_ptr<Table> createWithTags(const store::DataFolder& folder, const store::TableDef& def) {
  std::unique_ptr<Table> table = folder.create(def);
  table->createTags(def.tags);
  return table;
}

}  // namespace

std::string number10(int n) {
  const std::string digits = std::to_string(n);
  // A non-negative 32-bit int has at most 10 digits, so the padding length does not go below zero;
  // 2147483647 gets no padding.
  return std::string(10 - digits.size(), ' ') + digits;
}

std::string descriptionOf(int n) {
  return std::string(kWords[static_cast<std::size_t>(n) % std::size(kWords)]) + " " +
         std::to_string(n * 7919 % 100000);
}

// POPASSET with `appliances` appliances and POPEVENT with `testsEach` tests for each.
void makeRegister(const std::filesystem::path& folder, int appliances, int testsEach) {
  std::filesystem::create_directories(folder);
  const store::DataFolder data(QString::fromStdString(folder.string()));
  std::mt19937 random(7);
  std::unique_ptr<Table> assets = createWithTags(data, store::popAsset());
  // Commits every 20,000 rows, so 100,000 appliances take five batches. The second condition of
  // the inner loop ends a last batch that is not full.
  for (int start = 1; start <= appliances; start += kChunk) {
    engine::AppendBatch batch(*assets);
    for (int n = start; n < start + kChunk && n <= appliances; ++n) {
      assets->append({{f::CODE, number10(n)},
                      {f::SERIALNO, "SN" + digits(random, 8)},
                      {f::DESCRIP, descriptionOf(n)},
                      {f::MANUFACT, std::string(kWords[random() % std::size(kWords)]) + " LTD"},
                      {f::SUPPLIER, "SUPPLIES " + digits(random, 2)},
                      {f::REFNO, "      " + digits(random, 4)}});
    }
    batch.commit();
  }
  std::unique_ptr<Table> events = createWithTags(data, store::popEvent());
  const int tests = appliances * testsEach;
  // With testsEach 0 the loop is not entered, so the divisions by testsEach are never reached and
  // POPEVENT stays empty.
  for (int start = 0; start < tests; start += kChunk) {
    engine::AppendBatch batch(*events);
    for (int n = start; n < start + kChunk && n < tests; ++n) {
      // Years rise within an appliance's run, which makes its last test the latest. With five
      // tests each, n = 7 gives year 2017 and appliance 7 / 5 + 1 = 2, dated 8 August. Days stop
      // at 28, so the date exists in any month and the result of fromYmd can be dereferenced.
      const int year = 2015 + n % testsEach;
      events->append({{f::ASSETNO, number10(n / testsEach + 1)},
                      {f::EDATE, *engine::Date::fromYmd(year, 1 + n % 12, 1 + n % 28)},
                      {f::REFNO, "      " + digits(random, 4)},
                      {f::WORKER, "TESTER " + digits(random, 3)},
                      {f::PERIOD, 12.0},
                      {f::RENEW, *engine::Date::fromYmd(year + 1, 1 + n % 12, 1 + n % 28)}});
    }
    batch.commit();
  }
}

// Makes the register in a child process, so that what building it leaves in this process's
// heap and resident size does not count in the steps measured here.
std::filesystem::path registerMadeApart(const char* name, int appliances, int testsEach) {
  const std::filesystem::path path = scratchFolder() / name;
  // Empties the output buffers before the fork, so the child does not start with a copy of
  // unwritten text.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    makeRegister(path, appliances, testsEach);
    // _Exit skips the exit handlers and static destructors that the child copied from the parent.
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "making the register %s failed\n", path.c_str());
    std::exit(1);
  }
  return path;
}

}  // namespace voltrell::bench
