#pragma once
// Fixtures of the database-list tests: a temporary folder, a list made in it with given
// entries, and data folders that look like databases to the folder search (or nearly).

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

#include "engine/container.h"
#include "engine/table.h"
#include "projects/databases/database_list.h"
#include "store/conversions.h"
#include "store/schema.h"

namespace voltrell::projects::testing {

struct Entry {
  Entry(const char* desc_, const char* path_)
      : desc(QString::fromUtf8(desc_)), path(QString::fromUtf8(path_)) {}
  Entry(const char* desc_, QString path_)
      : desc(QString::fromUtf8(desc_)), path(std::move(path_)) {}
  QString desc;
  QString path;
};

inline QStringList texts(std::initializer_list<const char*> items) {
  QStringList result;
  for (const char* item : items) result << QString::fromUtf8(item);
  return result;
}

class TempFolder {
 public:
  TempFolder() { engine::engineSettings().hideDeleted = true; }
  // The folder with its closing separator.
  QString path() const { return dir_.path() + QLatin1Char('/'); }
  // A sub-folder (made when missing) with its closing separator.
  QString sub(const QString& name) const {
    QDir(dir_.path()).mkpath(name);
    return path() + name + QLatin1Char('/');
  }
  void writeFile(const QString& name, const QByteArray& bytes = "x") const {
    QFile file(path() + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
  }

 private:
  QTemporaryDir dir_;
};

// Opens (making it when missing) the list in `doclocation` and appends the entries.
inline std::unique_ptr<DatabaseList> openList(const QString& doclocation,
                                              const std::vector<Entry>& entries = {}) {
  ListFailure failure = ListFailure::None;
  auto list = DatabaseList::open(doclocation, QStringLiteral("VoltrellFiles"), failure);
  if (!list) return list;
  for (const Entry& entry : entries) list->append(entry.desc, entry.path);
  list->table().goTop();
  return list;
}

// Descriptions of the visible entries in DTAFILES order; the cursor ends past the last.
inline QStringList descriptions(DatabaseList& list) {
  QStringList result;
  for (list.table().goTop(); list.atEntry(); list.table().skip()) result << list.desc();
  return result;
}

// A data folder with <system>.DBC and a POPPJ of the real schema holding one record, unless
// the title is empty.
inline void makeDatabase(const QString& folder, const QString& title,
                         const QString& dbcName = QStringLiteral("Voltrell.DBC"),
                         const QString& headerName = QStringLiteral("POPPJ.DBF")) {
  QDir().mkpath(folder);
  engine::Container::create(store::nativePath(folder + dbcName));
  auto header =
      engine::Table::create(store::nativePath(folder + headerName), store::popPj().fields);
  if (title.isEmpty()) return;
  header->appendBlank();
  header->replace({{store::fields::PROJECTNO, std::string("P1")},
                   {store::fields::PROJTITLE, title.toStdString()}});
}

}  // namespace voltrell::projects::testing
