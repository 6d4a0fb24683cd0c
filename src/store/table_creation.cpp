#include "store/table_creation.h"

#include <QStringList>
#include <memory>

#include "engine/container.h"
#include "engine/error.h"
#include "engine/table.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/lock_file.h"
#include "store/parameter_keys.h"
#include "store/schema.h"

namespace voltrell::store {

namespace {

using engine::Container;
using engine::OpenMode;
using engine::Table;

constexpr char kInitialVersion[] = "1.00";

// Copies every visible record of the defaults' POPPM into the new POPPM, field by field for
// the fields both tables have.
void appendDefaults(Table& poppm, const DataFolder& defaultsFolder) {
  auto defaults = defaultsFolder.openReadOnly(POPPM);
  for (defaults->goTop(); !defaults->eof(); defaults->skip()) {
    std::vector<std::pair<std::string, engine::Value>> values;
    for (const engine::Field& field : defaults->fields()) {
      if (field.isSystem() || !poppm.hasField(field.name)) continue;
      values.emplace_back(field.name, defaults->get(field.name));
    }
    poppm.appendBlank();
    poppm.replace(values);
  }
}

// Seeds a new POPPM: the version record, or the defaults' records with their version
// record set to "1.00" (none when the defaults hold no version record).
void seedParameters(Table& poppm, const DataFolder& defaultsFolder) {
  if (!defaultsFolder.hasTable(POPPM)) {
    poppm.appendBlank();
    poppm.replace({{fields::DESIGNATOR, std::string(kStructureVersion.designator)},
                   {fields::CODE, std::string(kStructureVersion.code)},
                   {fields::DESCRIP, std::string(kInitialVersion)}});
    return;
  }
  appendDefaults(poppm, defaultsFolder);
  for (poppm.goTop(); !poppm.eof(); poppm.skip()) {
    if (trimmed(poppm.text(fields::DESIGNATOR)) == kStructureVersion.designator &&
        trimmed(poppm.text(fields::CODE)) == kStructureVersion.code) {
      poppm.replace(fields::DESCRIP, std::string(kInitialVersion));
      return;
    }
  }
}

class Job {
 public:
  Job(const DataFolder& folder, const DataFolder& defaultsFolder, CreationProgress& progress)
      : folder_(folder), defaultsFolder_(defaultsFolder), progress_(progress) {}

  void run() {
    openOrCreateContainer();
    for (const TableDef* def : databaseTables()) makeTable(*def);
    container_->pack();
    packOthers();
    container_.reset();
    folder_.deleteLeftovers();
  }

 private:
  void openOrCreateContainer() {
    if (folder_.hasContainer()) {
      container_ = folder_.openContainer(OpenMode::Exclusive);
      return;
    }
    progress_.status(QStringLiteral("Creating Database"));
    container_ = folder_.createContainer();
    progress_.status(QStringLiteral("Creating Tables"));
  }

  // Box name and the texts it shows while the table is created, packed and indexed.
  struct Steps {
    QString box, creating, packing;
    QStringList indexing;
  };

  static Steps stepsFor(const TableDef& def) {
    const QString name = QString::fromLatin1(def.name);
    const QString creating = QStringLiteral("Creating...");
    const QString packing = QStringLiteral("Packing...");
    if (def.name == POPPJ) return {name, creating, packing, {QStringLiteral("Indexing...")}};
    if (def.name == POPPM) return {name, creating, packing, {QStringLiteral("Indexing POPPM...")}};
    if (def.name == POPASSET) return {name, QStringLiteral("POPASSET..."), packing, {}};
    if (def.name == POPEVENT) return {name, QStringLiteral("POPEVENT..."), {}, {}};
    if (def.name == POPATT) {
      return {QStringLiteral("PopAtt"),
              QStringLiteral("POPATT..."),
              QStringLiteral("Packing POPATT..."),
              {QStringLiteral("Indexing POPATT..."), QStringLiteral("Indexing POPATT1...")}};
    }
    return {QStringLiteral("PopHol"),
            QStringLiteral("POPHOL..."),
            packing,
            {QStringLiteral("Indexing POPHOL...")}};
  }

  void makeTable(const TableDef& def) {
    const Steps steps = stepsFor(def);
    std::unique_ptr<Table> table;
    // A damaged index does not stop the packing; the schema's own tags are made again below
    // in any case.
    if (folder_.hasTable(def.name)) {
      table = folder_.openForRepair(def.name);
      if (!steps.packing.isEmpty()) progress_.box(steps.box, steps.packing);
      table->pack();  // rebuilds every tag the table has
      // A creation interrupted before the seeding left POPPM empty.
      if (def.name == POPPM && table->recordCount() == 0) seedParameters(*table, defaultsFolder_);
    } else {
      progress_.box(steps.box, steps.creating);
      table = folder_.create(def);
      if (def.name == POPPM) seedParameters(*table, defaultsFolder_);
    }
    for (const QString& indexing : steps.indexing) progress_.box(steps.box, indexing);
    addMissingTags(*table, def.tags);
    container_->registerTable(*table);
    progress_.box(steps.box, doneText(table->recordCount()));
    done_ << QString::fromLatin1(def.name);
  }

  // Packs every table of the catalogue that is not done yet; tables that cannot be opened
  // exclusively are skipped without a message.
  void packOthers() {
    for (const engine::ContainerTable& entry : container_->tables()) {
      const QString name = QString::fromStdString(entry.name).trimmed().toUpper();
      if (done_.contains(name)) continue;
      progress_.box(QStringLiteral("AllOthers"), name + QStringLiteral("..."));
      std::unique_ptr<Table> table;
      if (folder_.hasTable(name.toStdString())) {
        try {
          table = folder_.openForRepair(name.toStdString());
        } catch (const engine::EngineError&) {
          // Skipped: in use elsewhere or not openable.
        }
      }
      // A table that opened and then fails to pack is a failure like any other.
      if (table) table->pack();
      done_ << name;
    }
  }

  const DataFolder& folder_;
  const DataFolder& defaultsFolder_;
  CreationProgress& progress_;
  std::unique_ptr<Container> container_;
  QStringList done_;
};

}  // namespace

bool hasTag(const Table& table, const engine::TagSpec& spec) {
  for (const engine::TagInfo& info : table.tags()) {
    if (QString::fromStdString(info.name).compare(QString::fromLatin1(spec.name.c_str()),
                                                  Qt::CaseInsensitive) == 0) {
      return QString::fromStdString(info.expression).remove(QLatin1Char(' ')).toUpper() ==
                 QString::fromStdString(spec.expression).toUpper() &&
             info.descending == spec.descending && info.forClause == spec.forClause;
    }
  }
  return false;
}

void addMissingTags(Table& table, const std::vector<engine::TagSpec>& tags) {
  std::vector<engine::TagSpec> missing;
  for (const engine::TagSpec& tag : tags) {
    if (!hasTag(table, tag)) missing.push_back(tag);
  }
  if (!missing.empty()) table.createTags(missing);
}

bool databaseComplete(const DataFolder& folder) {
  if (!folder.hasContainer()) return false;
  QStringList registered;
  for (const engine::ContainerTable& entry : folder.openContainer(OpenMode::Shared)->tables()) {
    registered << QString::fromStdString(entry.name).trimmed().toUpper();
  }
  for (const TableDef* def : databaseTables()) {
    if (!folder.hasTable(def->name) || !registered.contains(QString::fromLatin1(def->name))) {
      return false;
    }
  }
  return true;
}

QString doneText(std::uint32_t records) {
  return QStringLiteral("Done:%1 Records").arg(records, 8);
}

CreationOutcome createPackAndReindex(DataFolder& folder, const DataFolder& defaultsFolder,
                                     CreationProgress& progress) {
  folder.closeTables();
  DataFolderLock::Refusal refusal{};
  const auto lock = folder.takeLock(&refusal);
  if (!lock) {
    return refusal == DataFolderLock::Refusal::AlreadyLocked ? CreationOutcome::AlreadyLocked
                                                             : CreationOutcome::CannotLock;
  }
  Job(folder, defaultsFolder, progress).run();
  return CreationOutcome::Done;
}

}  // namespace voltrell::store
