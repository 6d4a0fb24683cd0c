/*
 * Exercises the database container: a catalogue table in a .DBC file, with its memo in .DCT and
 * its tags in .DCX, whose records describe registered tables, their fields and their indexes. A
 * typical test creates a container and a table in a temporary folder, both open exclusively,
 * registers the table, and compares the live catalogue records with an expected list. Registration
 * also writes a backlink to the container into the table's header, so many tests check both sides.
 * Where raw files are read or copied, the object holding them is released first. Other tests cover
 * refusals, injected write failures and a catalogue from another engine.
 */
#include "engine/container.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>

#include "engine/container_property.h"
#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/io/memory_file_system.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and control bytes unchanged; the empty braces are the end-of-stream
// iterator.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One catalogue record as the tests compare it.
using Object = std::tuple<std::int64_t, std::int64_t, std::string, std::string>;

// Reads the record the catalogue stands on, so the caller must position it first.
Object objectAt(Table& catalogue) {
  // Character fields come padded with blanks to their full width. For an all-blank text
  // find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an empty string.
  auto trim = [](std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
  return {std::get<std::int64_t>(catalogue.get("OBJECTID")),
          std::get<std::int64_t>(catalogue.get("PARENTID")), trim(catalogue.text("OBJECTTYPE")),
          trim(catalogue.text("OBJECTNAME"))};
}

// Walks by record number, from 1, so the result does not depend on an active tag. It leaves the
// catalogue on its last record, so a caller that needs another one must go there again.
std::vector<Object> liveObjects(Table& catalogue) {
  std::vector<Object> objects;
  for (std::uint32_t recno = 1; recno <= catalogue.recordCount(); ++recno) {
    catalogue.go(recno);
    if (!catalogue.deleted()) objects.push_back(objectAt(catalogue));
  }
  return objects;
}

// Moves the catalogue to recno and gives the memo's raw bytes, zeros included.
std::string property(Table& catalogue, std::uint32_t recno) {
  catalogue.go(recno);
  return catalogue.text("PROPERTY");
}

// Registering and packing are refused on files opened shared, so tests that reopen a file for them
// use these options.
OpenOptions exclusive(FileSystem* fileSystem = nullptr) {
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  options.fileSystem = fileSystem;
  return options;
}

class ContainerTest : public ::testing::Test {
 protected:
  // A free table with a nullable field (so it has _NullFlags) and one tag, open exclusively.
  std::unique_ptr<Table> assetTable(const fs::path& path, FileSystem* fileSystem = nullptr) {
    FieldSpec reading{"READING", FieldType::Numeric, 6, 2};
    reading.nullable = true;
    CreateOptions options;
    options.fileSystem = fileSystem;
    // The table returned by create is released at once, so that the exclusive open below does not
    // meet a second user of the file.
    Table::create(path,
                  {{"CODE", FieldType::Character, 10},
                   {"ACQUIRED", FieldType::Date, 8},
                   reading,
                   {"COMMENTS", FieldType::Memo, 4}},
                  options)
        .reset();
    std::unique_ptr<Table> table = Table::open(path, exclusive(fileSystem));
    // The tag gives the table an index file and, on registration, one Index record.
    table->createTag({"POPASS1", "CODE", ""});
    return table;
  }

  // Must stay declared before folder_, which is initialized from it; members are built in order of
  // declaration.
  testing::TempDir dir_;
  const fs::path folder_ = dir_.path();
};

// The records every new container starts with. The first is its own parent and the other four
// belong to it, so the first object registered later gets id 6.
const std::vector<Object> kStandardObjects = {
    {1, 1, "Database", "Database"},
    {2, 1, "Database", "TransactionLog"},
    {3, 1, "Database", "StoredProceduresSource"},
    {4, 1, "Database", "StoredProceduresObject"},
    {5, 1, "Database", "StoredProceduresDependencies"},
};

TEST_F(ContainerTest, NewContainerHasItsFilesFlagsFieldsRecordsAndTags) {
  const fs::path path = folder_ / "Voltrell.DBC";
  auto container = Container::create(path);
  EXPECT_EQ(container->mode(), OpenMode::Exclusive);
  EXPECT_TRUE(fs::exists(folder_ / "Voltrell.DCT"));
  EXPECT_TRUE(fs::exists(folder_ / "Voltrell.DCX"));

  Table& catalogue = container->catalogue();
  EXPECT_EQ(catalogue.flags(), 0x07);
  EXPECT_EQ(catalogue.codePageMark(), 0x03);
  EXPECT_EQ(catalogue.containerBacklink(), "");
  struct Expected {
    const char* name;
    FieldType type;
    int length;
    bool binary;
  };
  const Expected fields[] = {
      {"OBJECTID", FieldType::Integer, 4, true},
      {"PARENTID", FieldType::Integer, 4, true},
      {"OBJECTTYPE", FieldType::Character, 10, false},
      {"OBJECTNAME", FieldType::Character, 128, false},
      {"PROPERTY", FieldType::Memo, 4, true},
      {"CODE", FieldType::Memo, 4, true},
      {"RIINFO", FieldType::Character, 6, false},
      {"USER", FieldType::Memo, 4, false},
  };
  ASSERT_EQ(catalogue.fields().size(), std::size(fields));
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const Field& field = catalogue.fields()[i];
    EXPECT_EQ(field.name, fields[i].name);
    EXPECT_EQ(field.type, fields[i].type) << field.name;
    EXPECT_EQ(field.length, fields[i].length) << field.name;
    EXPECT_EQ(field.isBinary(), fields[i].binary) << field.name;
  }
  EXPECT_EQ(liveObjects(catalogue), kStandardObjects);
  // The length 11 is given because the literal contains zeros. It is a 7-byte property header
  // followed by the big-endian integer 10.
  EXPECT_EQ(property(catalogue, 1), std::string("\x0B\0\0\0\x01\0\x18\0\0\0\x0A", 11));
  for (std::uint32_t recno = 2; recno <= 5; ++recno) EXPECT_EQ(property(catalogue, recno), "");

  const std::vector<TagInfo> tags = catalogue.tags();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "OBJECTNAME");
  EXPECT_EQ(tags[0].expression, "STR(PARENTID)+OBJECTTYPE+LOWER(OBJECTNAME)");
  EXPECT_EQ(tags[0].forClause, "!DELETED()");
  // STR gives 10 characters, OBJECTTYPE 10 and OBJECTNAME 128, together 148; the second tag lacks
  // the name and stops at 20.
  EXPECT_EQ(tags[0].keyLength, 148);
  EXPECT_EQ(tags[1].name, "OBJECTTYPE");
  EXPECT_EQ(tags[1].expression, "STR(PARENTID)+OBJECTTYPE");
  EXPECT_EQ(tags[1].keyLength, 20);
  catalogue.setOrder("OBJECTNAME");
  // The key repeats the tag's layout: the parent id right-aligned in 10 characters, the type
  // padded to 10, then the start of the name in lower case. The "ob" is what tells record 4 from
  // the "so" of record 3.
  EXPECT_TRUE(catalogue.seek("         1Database  storedproceduresob"));
  EXPECT_EQ(catalogue.recno(), 4u);
  // Ends the exclusive use, so the file can be read directly and opened again below.
  container.reset();

  const std::string bytes = fileBytes(path);
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x30);
  // Bytes 28 and 29 of the header hold the flags and the code page mark, the same values the
  // catalogue reported above.
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 0x07);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x03);
  // The five standard records are of type Database, so none of them counts as a table.
  EXPECT_TRUE(Container::open(path)->tables().empty());
}

TEST_F(ContainerTest, CreateRefusesAnExistingContainer) {
  const fs::path path = folder_ / "DB.DBC";
  Container::create(path).reset();
  // Compared after the refusal, to show that the failed create did not truncate or rewrite the
  // file.
  const std::string before = fileBytes(path);
  try {
    Container::create(path);
    FAIL() << "created over an existing container";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::FileExists));
  }
  EXPECT_EQ(fileBytes(path), before);
}

TEST_F(ContainerTest, AnOrdinaryTableIsNotAContainer) {
  assetTable(folder_ / "asset.dbf").reset();
  // Memo and index are copied under the container's extensions too, so a missing companion file
  // cannot be the cause of the refusal.
  fs::copy_file(folder_ / "asset.dbf", folder_ / "asset.DBC");
  fs::copy_file(folder_ / "asset.fpt", folder_ / "asset.DCT");
  fs::copy_file(folder_ / "asset.cdx", folder_ / "asset.DCX");
  try {
    Container::open(folder_ / "asset.DBC");
    FAIL() << "opened";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::NotATable));
  }
}

TEST_F(ContainerTest, RegisteringATableRecordsItsFieldsTagsPathAndBacklink) {
  auto container = Container::create(folder_ / "Voltrell.DBC");
  {
    // The inner block releases the table before its file is read from disk further down.
    std::unique_ptr<Table> table = assetTable(folder_ / "POPASSET.DBF");
    container->registerTable(*table);
    EXPECT_EQ(table->containerBacklink(), "Voltrell.DBC");
  }
  std::vector<Object> expected = kStandardObjects;
  // The table takes the next id, 6, and its fields and index name it as their parent. Names are
  // stored in lower case, and the system field _NullFlags gets no record.
  expected.insert(expected.end(), {{6, 1, "Table", "popasset"},
                                   {7, 6, "Field", "code"},
                                   {8, 6, "Field", "acquired"},
                                   {9, 6, "Field", "reading"},
                                   {10, 6, "Field", "comments"},
                                   {11, 6, "Index", "popass1"}});
  EXPECT_EQ(liveObjects(container->catalogue()), expected);
  // The path keeps the case of the file name, unlike the object name.
  EXPECT_EQ(property(container->catalogue(), 6),
            encodeProperties({stringProperty(property_id::kPath, "POPASSET.DBF"),
                              {property_id::kClass, "\x01"}}));
  ASSERT_EQ(container->tables().size(), 1u);
  EXPECT_EQ(container->tables()[0].name, "popasset");
  EXPECT_EQ(container->tables()[0].path, "POPASSET.DBF");

  // The backlink is the 263 bytes after the terminator of the 5 descriptors (with _NullFlags).
  const std::string bytes = fileBytes(folder_ / "POPASSET.DBF");
  // 32 bytes of header, five descriptors of 32 and the terminator put the backlink at 193, with
  // the 0x0D at 192.
  const std::size_t at = 32 + 32 * 5 + 1;
  ASSERT_GE(bytes.size(), at + 263);
  EXPECT_EQ(bytes[at - 1], '\x0D');
  // The name fills 12 of the 263 bytes and the remaining 251 must be zero.
  EXPECT_EQ(bytes.substr(at, 263), "Voltrell.DBC" + std::string(263 - 12, '\0'));
  EXPECT_EQ(Table::open(folder_ / "POPASSET.DBF")->containerBacklink(), "Voltrell.DBC");
}

TEST_F(ContainerTest, ATableMayBeRegisteredUnderAnotherName) {
  auto container = Container::create(folder_ / "VoltrellFiles.DBC");
  std::unique_ptr<Table> table = assetTable(folder_ / "VoltrellFiles.DBF");
  // The given name replaces the file stem in the catalogue and is put in lower case; the stored
  // path still names the real file.
  container->registerTable(*table, "DTAFILES");
  container->registerTable(*table, "DTAFILES");  // replaces, as under the file stem
  ASSERT_EQ(container->tables().size(), 1u);
  EXPECT_EQ(container->tables()[0].name, "dtafiles");
  EXPECT_EQ(container->tables()[0].path, "VoltrellFiles.DBF");
}

// Files named without a folder are in the current one; the stored paths are measured from it.
TEST_F(ContainerTest, FilesNamedWithoutAFolderAreRegisteredFromTheCurrentFolder) {
  // Declared before the container and the table that work through it, so it is destroyed after
  // them.
  io::MemoryFileSystem memory;
  auto container = Container::create("DB.DBC", &memory);
  std::unique_ptr<Table> table = assetTable("asset.dbf", &memory);
  container->registerTable(*table);
  EXPECT_EQ(table->containerBacklink(), "DB.DBC");
  ASSERT_EQ(container->tables().size(), 1u);
  EXPECT_EQ(container->tables()[0].path, "asset.dbf");
}

TEST_F(ContainerTest, PathsBetweenFoldersAreRelativeWithBackslashes) {
  fs::create_directory(folder_ / "data");
  auto container = Container::create(folder_ / "DB.DBC");
  std::unique_ptr<Table> table = assetTable(folder_ / "data" / "hol.dbf");
  container->registerTable(*table);
  // The backlink is measured from the table's folder, so it climbs one level, while the
  // catalogue's path is measured from the container's folder. The memo stores that path with a
  // backslash and tables() gives it with a forward slash.
  EXPECT_EQ(table->containerBacklink(), "..\\DB.DBC");
  ASSERT_EQ(container->tables().size(), 1u);
  EXPECT_EQ(container->tables()[0].path, "data/hol.dbf");
  EXPECT_NE(property(container->catalogue(), 6).find("data\\hol.dbf"), std::string::npos);
}

TEST_F(ContainerTest, RegisteringAgainReplacesTheOldRecordsAndKeepsOtherObjects) {
  auto container = Container::create(folder_ / "DB.DBC");
  std::unique_ptr<Table> table = assetTable(folder_ / "asset.dbf");
  container->registerTable(*table);
  Table& catalogue = container->catalogue();
  catalogue.appendBlank();  // an object this code never writes, owned by the table
  // Id 50 leaves a gap on purpose: later ids must continue above the highest one in use, at 51,
  // and not follow the record count. The CODE value contains a zero and 0xFF to show that binary
  // memo data survives.
  catalogue.replace({{"OBJECTID", Value{std::int64_t{50}}},
                     {"PARENTID", Value{std::int64_t{6}}},
                     {"OBJECTTYPE", Value{std::string("Relation")}},
                     {"OBJECTNAME", Value{std::string("Relation 1")}},
                     {"CODE", Value{std::string("\x01\x02\x00\xFF", 4)}}});
  // The second registration must pick up this tag, which the first could not know.
  table->createTag({"BYDATE", "DTOS(ACQUIRED)", ""});
  container->registerTable(*table);

  std::vector<Object> expected = kStandardObjects;
  // The old Table, Field and Index records are gone from the live list and new ones follow with
  // new ids. The Relation record stays as it was, its parent id of 6 included.
  expected.insert(expected.end(), {{50, 6, "Relation", "Relation 1"},
                                   {51, 1, "Table", "asset"},
                                   {52, 51, "Field", "code"},
                                   {53, 51, "Field", "acquired"},
                                   {54, 51, "Field", "reading"},
                                   {55, 51, "Field", "comments"},
                                   {56, 51, "Index", "popass1"},
                                   {57, 51, "Index", "bydate"}});
  EXPECT_EQ(liveObjects(catalogue), expected);
  EXPECT_EQ(container->tables().size(), 1u);

  // There are 19 records here: 5 standard, 6 from the first registration, the Relation, and 7 from
  // the second. Replaced records are only marked deleted until pack removes them, which leaves 13.
  const std::uint32_t before = catalogue.recordCount();
  container->pack();
  EXPECT_EQ(catalogue.recordCount(), before - 6);  // the first Table, 4 Field, 1 Index record
  EXPECT_EQ(liveObjects(catalogue), expected);
  // Packing moves the Relation from record 12 to record 6, and its memo must still be reached from
  // there.
  catalogue.go(6);
  EXPECT_EQ(catalogue.text("CODE"), std::string("\x01\x02\x00\xFF", 4));
}

TEST_F(ContainerTest, RegisteringNeedsBothFilesExclusively) {
  Container::create(folder_ / "DB.DBC").reset();
  std::unique_ptr<Table> table = assetTable(folder_ / "asset.dbf");
  {
    // Opened without options, the container is shared; both calls must throw and leave the
    // catalogue as it was.
    auto shared = Container::open(folder_ / "DB.DBC");
    EXPECT_THROW(shared->registerTable(*table), EngineError);
    EXPECT_THROW(shared->pack(), EngineError);
    EXPECT_EQ(liveObjects(shared->catalogue()), kStandardObjects);
  }
  // The table was held exclusively and has to be released before it can be opened shared below.
  table.reset();
  auto container = Container::open(folder_ / "DB.DBC", exclusive());
  std::unique_ptr<Table> sharedTable = Table::open(folder_ / "asset.dbf");
  EXPECT_THROW(container->registerTable(*sharedTable), EngineError);
  EXPECT_EQ(liveObjects(container->catalogue()), kStandardObjects);
  // An empty backlink shows that the refusal came before anything was written to the table.
  EXPECT_EQ(sharedTable->containerBacklink(), "");
}

TEST_F(ContainerTest, ATableOfAnotherContainerIsRefused) {
  auto first = Container::create(folder_ / "ONE.DBC");
  auto second = Container::create(folder_ / "TWO.DBC");
  std::unique_ptr<Table> table = assetTable(folder_ / "asset.dbf");
  first->registerTable(*table);
  try {
    second->registerTable(*table);
    FAIL() << "registered in two containers";
  } catch (const EngineError& e) {
    EXPECT_NE(e.message().find("another database container (ONE.DBC)"), std::string::npos)
        << e.message();
  }
  // The refusal must leave both sides alone: the table still names its first container and the
  // second lists nothing.
  EXPECT_EQ(table->containerBacklink(), "ONE.DBC");
  EXPECT_TRUE(second->tables().empty());
  first->registerTable(*table);  // registering again in its own container is allowed
  EXPECT_EQ(first->tables().size(), 1u);

  // Once the first container is gone, the backlink is stale and another may take the table.
  first.reset();
  for (const char* file : {"ONE.DBC", "ONE.DCT", "ONE.DCX"}) fs::remove(folder_ / file);
  second->registerTable(*table);
  EXPECT_EQ(table->containerBacklink(), "TWO.DBC");
  EXPECT_EQ(second->tables().size(), 1u);
}

TEST_F(ContainerTest, AFailedWriteDuringRegistrationLeavesBothAsTheyWere) {
  int failures = 0;
  // Each round works in a fresh folder and arms the fault one step later, until a registration
  // gets through. The limit of 400 only keeps the loop from running forever.
  for (int after = 0; after < 400; ++after) {
    const fs::path run = folder_ / std::to_string(after);
    fs::create_directory(run);
    io::FaultyFileSystem files;
    auto container = Container::create(run / "DB.DBC", &files);
    std::unique_ptr<Table> first = assetTable(run / "first.dbf", &files);
    // A table registered beforehand gives the catalogue records that a badly undone registration
    // could damage.
    container->registerTable(*first);
    const std::vector<Object> before = liveObjects(container->catalogue());
    std::unique_ptr<Table> table = assetTable(run / "asset.dbf", &files);
    files.arm(io::Fault::FailWrite, after);
    try {
      container->registerTable(*table);
      files.disarm();
      // Guards against an empty success: if the very first round completed, no failure would have
      // been tested at all.
      EXPECT_GT(failures, 0) << "no write of the registration could be made to fail";
      return;
    } catch (const EngineError&) {
      // Disarmed before the checks, so that the fault cannot strike the reads and clean-up that
      // follow.
      files.disarm();
      ++failures;
    }
    EXPECT_EQ(liveObjects(container->catalogue()), before) << "failure after " << after;
    EXPECT_EQ(table->containerBacklink(), "") << "failure after " << after;
    // The open table could report an empty backlink while the file held another, so it is closed
    // and read again from disk without the faulty layer.
    table.reset();
    EXPECT_EQ(Table::open(run / "asset.dbf")->containerBacklink(), "") << "after " << after;
  }
  FAIL() << "registration never completed";
}

// A catalogue written by another engine: records of its own, one of them deleted.
TEST_F(ContainerTest, AForeignCatalogueIsReadAndItsRecordsKept) {
  const fs::path fixtures = testing::fixturesDir() / "foreign";
  fs::copy_file(fixtures / "dbclike.dbf", folder_ / "OTHER.DBC");
  fs::copy_file(fixtures / "dbclike.fpt", folder_ / "OTHER.DCT");
  fs::copy_file(fixtures / "dbclike.cdx", folder_ / "OTHER.DCX");
  {  // the fixture is an ordinary table with the catalogue's layout: mark it a container
    // Opening for both input and output keeps the content; output alone would empty the file. Only
    // the flags byte at offset 28 is changed.
    std::fstream file(folder_ / "OTHER.DBC", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(28);
    file.put('\x07');
  }
  auto container = Container::open(folder_ / "OTHER.DBC", exclusive());
  ASSERT_EQ(container->tables().size(), 1u);
  EXPECT_EQ(container->tables()[0].name, "asset");
  EXPECT_EQ(container->tables()[0].path, "asset.dbf");

  Table& catalogue = container->catalogue();
  std::vector<std::string> before;
  for (std::uint32_t recno = 1; recno <= catalogue.recordCount(); ++recno) {
    catalogue.go(recno);
    // Raw record bytes are copied before the next go, so the later comparison covers padding and
    // fields this code does not interpret.
    before.push_back(std::string(catalogue.record().bytes.begin(), catalogue.record().bytes.end()));
  }
  std::unique_ptr<Table> table = assetTable(folder_ / "hol.dbf");
  container->registerTable(*table);
  // Compares by record number, which also proves that registration appended its records and
  // neither moved nor reused the old ones, deleted ones included.
  for (std::uint32_t recno = 1; recno <= before.size(); ++recno) {
    catalogue.go(recno);
    EXPECT_EQ(std::string(catalogue.record().bytes.begin(), catalogue.record().bytes.end()),
              before[recno - 1])
        << "record " << recno;
  }
  // The new Table record is number 10 and has id 10, under the database object 1.
  catalogue.go(10);
  EXPECT_EQ(objectAt(catalogue), Object(10, 1, "Table", "hol"));
  ASSERT_EQ(container->tables().size(), 2u);
  EXPECT_EQ(container->tables()[1].name, "hol");
}

}  // namespace
}  // namespace voltrell::engine
