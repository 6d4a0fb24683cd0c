#pragma once
// A temporary data folder per test and small readers of the tables made in it.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "engine/table.h"
#include "store/conversions.h"
#include "store/data_folder.h"

namespace voltrell::store::testing {

class TempFolder {
 public:
  TempFolder() { engine::engineSettings().hideDeleted = true; }
  // The folder with its closing separator.
  QString path() const { return dir_.path() + QLatin1Char('/'); }
  QString file(const QString& name) const { return path() + name; }
  std::unique_ptr<engine::Table> open(const QString& name,
                                      engine::OpenMode mode = engine::OpenMode::Shared) const {
    return engine::Table::open(nativePath(file(name)), {.mode = mode});
  }
  bool exists(const QString& name) const { return QDir(dir_.path()).exists(name); }
  QString sub(const QString& name) const {
    QDir(dir_.path()).mkpath(name);
    return path() + name + QLatin1Char('/');
  }
  // The folder as the program reaches it: made at the first call and kept, as the program
  // keeps the folder of the database it opened.
  DataFolder& folder() {
    if (!folder_) folder_ = std::make_unique<DataFolder>(path());
    return *folder_;
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<DataFolder> folder_;
};

inline std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace voltrell::store::testing
