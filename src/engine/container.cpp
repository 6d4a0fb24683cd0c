/*
 * Keeps a catalogue table whose records describe a database, its tables and their fields and index
 * tags, linked by PARENTID to the parent's OBJECTID. create writes the table, its tags and the
 * standard records, then hands over to open, which checks the structure and builds the Container.
 * tables and registerTable scan the catalogue by record number and so move its cursor, which
 * callers of catalogue() share. registerTable does its checks and conversions first, then changes
 * the catalogue while collecting undo steps, and writes the table's backlink last.
 */
#include "engine/container.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "engine/codepage.h"
#include "engine/container_property.h"
#include "engine/error.h"
#include "engine/text_case.h"

namespace voltrell::engine {
namespace {

namespace fs = std::filesystem;

// The order matters: open requires the first four fields by position, so OBJECTID, PARENTID,
// OBJECTTYPE and OBJECTNAME must stay in front.
const std::vector<FieldSpec>& catalogueFields() {
  static const std::vector<FieldSpec> fields = {
      {"OBJECTID", FieldType::Integer, 4, 0, false, true},
      {"PARENTID", FieldType::Integer, 4, 0, false, true},
      {"OBJECTTYPE", FieldType::Character, 10, 0, false, false},
      {"OBJECTNAME", FieldType::Character, 128, 0, false, false},
      {"PROPERTY", FieldType::Memo, 4, 0, false, true},
      {"CODE", FieldType::Memo, 4, 0, false, true},
      {"RIINFO", FieldType::Character, 6, 0, false, false},
      {"USER", FieldType::Memo, 4, 0, false, false},
  };
  return fields;
}

// OBJECTID of the database record, and the PARENTID of both the standard records and every
// registered table.
constexpr std::int64_t kDatabaseId = 1;
constexpr std::int32_t kDatabaseVersion = 10;

// Strips only trailing spaces, the padding of fixed-width character fields; leading spaces are
// kept. An all-blank field gives an empty string.
std::string trimmed(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

bool sameName(std::string_view a, std::string_view b) {
  return toLower(trimmed(a)) == toLower(trimmed(b));
}

// A relative path as other tools store it: backslash separators. An empty folder is the
// current one (a file named without a folder).
std::string storedRelative(const fs::path& target, const fs::path& fromFolder) {
  // Both sides are made absolute and normalized first, because a relative path can only be
  // computed between paths with the same base. The work is done on the path text, without
  // resolving symbolic links. For /data/shop.dbc seen from /data/tables the stored text is
  // ..\shop.dbc.
  const fs::path relative = fs::absolute(target).lexically_normal().lexically_relative(
      fs::absolute(fromFolder.empty() ? fs::path(".") : fromFolder).lexically_normal());
  std::string text = relative.generic_string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Refuses text the page cannot hold instead of storing a replacement, since an altered name or
// path would no longer match its file. An unknown mark throws from codePageOfMark before any
// conversion.
std::string inCodePage(std::string_view utf8, std::uint8_t mark, std::string_view what) {
  std::optional<std::string> bytes = toCodePage(utf8, codePageOfMark(mark));
  if (!bytes) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                      std::string(what) + " cannot be stored in the table's code page",
                      std::string(utf8));
  }
  return *bytes;
}

void requireExclusive(const Table& table, std::string_view action) {
  if (table.mode() != OpenMode::Exclusive) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::FileInUse,
                      std::string(action) + " needs exclusive use", table.path().string());
  }
}

// Gives 0 when the field holds no integer. Object numbers here start at 1, so 0 matches no object
// that this code wrote.
std::int64_t integerOf(const Table& table, std::string_view field) {
  const Value value = table.get(field);
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  return 0;
}

// Visits every record, deleted ones included, whatever the current order and setting.
void forEachRecord(Table& table, const std::function<void(std::uint32_t)>& visit) {
  // The count is read once, so records a visitor appends are not visited. The cursor is left on
  // the last record; callers must not rely on its earlier position.
  const std::uint32_t count = table.recordCount();
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    table.go(recno);
    visit(recno);
  }
}

// appendBlank makes the new record current and replace then fills it, so nothing may move the
// cursor in between. The fields not listed stay as appendBlank left them. Text must already be in
// the catalogue's code page.
void appendObject(Table& catalogue, std::int64_t id, std::int64_t parent, std::string_view type,
                  const std::string& name, const std::string& properties) {
  catalogue.appendBlank();
  catalogue.replace({{"OBJECTID", Value{id}},
                     {"PARENTID", Value{parent}},
                     {"OBJECTTYPE", Value{std::string(type)}},
                     {"OBJECTNAME", Value{name}},
                     {"PROPERTY", Value{properties}}});
}

// The container a table's backlink names when it is not `ownLink` and exists; a link to a
// container that is gone is stale and may be taken over.
std::optional<std::string> otherContainer(const Table& table, std::string_view ownLink,
                                          FileSystem& files) {
  const std::string link = table.containerBacklink();
  // The comparison ignores case, so a link that differs from our own only in letter case does not
  // count as another container.
  if (link.empty() || toLower(link) == toLower(ownLink)) return std::nullopt;
  std::string relative = link;
  // The link is stored with backslashes and is relative to the table's folder, not to the current
  // one, so it is converted and joined to that folder before the lookup.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (!files.exists(table.path().parent_path() / relative)) return std::nullopt;
  return link;
}

// Runs each undo step, ignoring their failures: the original failure is the one reported.
void undoAll(const std::vector<std::function<void()>>& steps) {
  // Last step first: registerTable records the recalls before the removal of new records, so on
  // undo the new records are deleted before the replaced ones come back, and a name is not live
  // twice in between.
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    try {
      (*step)();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

// Takes ownership of the catalogue but only refers to the file system, which must outlive the
// container.
Container::Container(std::unique_ptr<Table> catalogue, FileSystem& files)
    : catalogue_(std::move(catalogue)), files_(files) {}
Container::~Container() = default;

std::unique_ptr<Container> Container::create(const fs::path& path, FileSystem* fileSystem) {
  FileSystem& files = fileSystem ? *fileSystem : FileSystem::real();
  // This check has to stay outside the try block: the handler below removes the file at path,
  // which would destroy an existing container.
  if (files.exists(path)) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::FileExists,
                      "Database container already exists", path.string());
  }
  fs::path memo = path;
  fs::path index = path;
  // The memo and index extensions follow the case of the container's own: .dbc goes with .dct and
  // .dcx, anything else with the upper-case forms.
  memo.replace_extension(path.extension() == ".dbc" ? ".dct" : ".DCT");
  index.replace_extension(path.extension() == ".dbc" ? ".dcx" : ".DCX");
  try {
    CreateOptions options;
    options.fileSystem = fileSystem;
    // The table is local to the try block, so it is destroyed before the handler removes the
    // files, and also before open asks for exclusive use of the same file.
    std::unique_ptr<Table> table = Table::create(path, catalogueFields(), options);
    // The !DELETED() filter keeps deleted records out of both tags, so a replaced registration no
    // longer appears under its old key.
    table->createTags({{"OBJECTNAME", "STR(PARENTID)+OBJECTTYPE+LOWER(OBJECTNAME)", "!DELETED()"},
                       {"OBJECTTYPE", "STR(PARENTID)+OBJECTTYPE", "!DELETED()"}});
    // The database record is its own parent: OBJECTID and PARENTID are both 1.
    appendObject(*table, 1, kDatabaseId, "Database", "Database",
                 encodeProperties({int32Property(property_id::kVersion, kDatabaseVersion)}));
    const char* const standard[] = {"TransactionLog", "StoredProceduresSource",
                                    "StoredProceduresObject", "StoredProceduresDependencies"};
    // The four standard records take numbers 2 to 5, so the first object registered in a new
    // container gets 6.
    std::int64_t id = 2;
    for (const char* name : standard) appendObject(*table, id++, kDatabaseId, "Database", name, "");
  } catch (...) {
    for (const fs::path& part : {path, memo, index}) files.remove(part);
    throw;
  }
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  options.fileSystem = fileSystem;
  return open(path, options);
}

std::unique_ptr<Container> Container::open(const fs::path& path, const OpenOptions& options) {
  std::unique_ptr<Table> table = Table::open(path, options);
  // Only the first four catalogue fields are demanded, so a catalogue that differs in the later
  // ones is still accepted.
  const bool hasCatalogueFields =
      std::all_of(catalogueFields().begin(), catalogueFields().begin() + 4,
                  [&](const FieldSpec& field) { return table->hasField(field.name); });
  // Both tests must pass: an ordinary table that happens to have these field names is refused when
  // the flag bit is not set.
  if ((table->flags() & 0x04) == 0 || !hasCatalogueFields) {
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::NotATable, "Not a database container",
                      path.string());
  }
  FileSystem& files = options.fileSystem ? *options.fileSystem : FileSystem::real();
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<Container>(new Container(std::move(table), files));
}

const fs::path& Container::path() const { return catalogue_->path(); }
OpenMode Container::mode() const { return catalogue_->mode(); }
Table& Container::catalogue() { return *catalogue_; }

std::vector<ContainerTable> Container::tables() {
  std::vector<ContainerTable> result;
  Table& catalogue = *catalogue_;
  forEachRecord(catalogue, [&](std::uint32_t recno) {
    if (catalogue.deleted() || !sameName(catalogue.text("OBJECTTYPE"), "Table")) return;
    ContainerTable entry{trimmed(catalogue.text("OBJECTNAME")), {}};
    // A damaged list stops the whole listing with the record number, rather than returning a table
    // with an empty path that looks like one without a Path property.
    const auto properties = decodeProperties(catalogue.text("PROPERTY"));
    if (!properties) {
      throw EngineError(ErrorKind::Corrupt, ErrorNumber::MemoCorrupt,
                        "Damaged property list in the database container",
                        path().string() + ", record " + std::to_string(recno));
    }
    for (const CatalogueProperty& property : *properties) {
      // Without a Path property the path stays empty; if there are several, the last one wins.
      if (property.id == property_id::kPath) entry.path = propertyText(property);
    }
    std::replace(entry.path.begin(), entry.path.end(), '\\', '/');
    result.push_back(std::move(entry));
  });
  return result;
}

void Container::registerTable(Table& table, std::string_view tableName) {
  Table& catalogue = *catalogue_;
  requireExclusive(catalogue, "Registering a table in a database container");
  requireExclusive(table, "Registering a table in a database container");
  // Two code pages are involved: the name and path go into the catalogue and use its mark, while
  // the backlink is stored in the table and uses the table's mark. Converting all three here lets
  // a failure surface before anything is written.
  const std::uint8_t mark = catalogue.codePageMark();
  const std::string name = inCodePage(
      toLower(tableName.empty() ? table.path().stem().string() : tableName), mark, "Table name");
  const std::string tablePath =
      inCodePage(storedRelative(table.path(), path().parent_path()), mark, "Table path");
  const std::string backlink = inCodePage(storedRelative(path(), table.path().parent_path()),
                                          table.codePageMark(), "Container path");
  if (const auto other = otherContainer(table, backlink, files_)) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                      "Table belongs to another database container (" + *other + ")",
                      table.path().string());
  }

  // Records of an earlier registration of the same name, and the next free object number.
  std::vector<std::uint32_t> replaced;
  // -1 means no live registration was found; the second scan below is then skipped.
  std::int64_t oldId = -1;
  std::int64_t nextId = 1;
  forEachRecord(catalogue, [&](std::uint32_t recno) {
    // Deleted records count too, so a number still present in the catalogue is not handed out
    // twice. With 5 as the highest number, nextId ends as 6.
    nextId = std::max(nextId, integerOf(catalogue, "OBJECTID") + 1);
    if (!catalogue.deleted() && sameName(catalogue.text("OBJECTTYPE"), "Table") &&
        sameName(catalogue.text("OBJECTNAME"), name)) {
      oldId = integerOf(catalogue, "OBJECTID");
      replaced.push_back(recno);
    }
  });
  // A second scan is needed because the old table's number is known only once the first has
  // finished. Only Field and Index children are collected; its other children stay live.
  if (oldId >= 0) {
    forEachRecord(catalogue, [&](std::uint32_t recno) {
      const std::string type = catalogue.text("OBJECTTYPE");
      if (!catalogue.deleted() && integerOf(catalogue, "PARENTID") == oldId &&
          (sameName(type, "Field") || sameName(type, "Index"))) {
        replaced.push_back(recno);
      }
    });
  }

  std::vector<std::function<void()>> undo;
  try {
    for (const std::uint32_t recno : replaced) {
      catalogue.go(recno);
      catalogue.deleteRecord();
      // Added only after deleteRecord has returned, so undo recalls just the records deleted here.
      // recno is captured by value because the loop variable changes.
      undo.push_back([&catalogue, recno] {
        catalogue.go(recno);
        catalogue.recall();
      });
    }
    const std::uint32_t firstNew = catalogue.recordCount() + 1;
    // Added before the first append, so a failure partway through is covered as well. If the
    // catalogue had 20 records and three were appended, undo marks 21 to 23 as deleted; they stay
    // in the file until pack.
    undo.push_back([&catalogue, firstNew] {
      for (std::uint32_t recno = firstNew; recno <= catalogue.recordCount(); ++recno) {
        catalogue.go(recno);
        catalogue.deleteRecord();
      }
    });
    // This number becomes the PARENTID of the field and index records below. In a new container a
    // table with two fields and one tag takes 6 for itself, 7 and 8 for the fields and 9 for the
    // tag.
    const std::int64_t tableId = nextId++;
    appendObject(catalogue, tableId, kDatabaseId, "Table", name,
                 encodeProperties({stringProperty(property_id::kPath, tablePath),
                                   {property_id::kClass, std::string(1, '\x01')}}));
    for (const Field& field : table.fields()) {
      // System fields get no Field record, so the Field records may be fewer than the table's
      // fields.
      if (field.isSystem()) continue;
      appendObject(catalogue, nextId++, tableId, "Field", toLower(field.name), "");
    }
    for (const TagInfo& tag : table.tags()) {
      appendObject(catalogue, nextId++, tableId, "Index", toLower(tag.name), "");
    }
    table.setContainerBacklink(backlink);  // last: when it fails, it changed nothing
  } catch (...) {
    undoAll(undo);
    throw;
  }
}

// Removes the records that registerTable marked as deleted. If one of them held the highest
// OBJECTID, that number can be given out again afterwards.
void Container::pack() {
  requireExclusive(*catalogue_, "Packing a database container");
  catalogue_->pack();
}

}  // namespace voltrell::engine
