/*
 * Builds a complete database on disk for each object and offers short calls to read and change it.
 * The constructor makes the folders, creates the tables and then upgrades their structure; the
 * other methods depend on that having succeeded. Each writer opens its table, makes one change and
 * releases it, so no table stays open unless a test holds the one that open() returned.
 */
#pragma once
// A database made by table creation and the structure upgrade in a temporary folder named
// SITE1, with a temporary program folder beside it, and small writers for its tables.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/table.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/parameter_keys.h"
#include "store/schema.h"
#include "store/structure_upgrade.h"
#include "store/table_creation.h"

namespace voltrell::projects::testing {

class ProjectDatabase {
 public:
  ProjectDatabase() {
    // A setting of the whole process, which stays on after this object is gone.
    engine::engineSettings().hideDeleted = true;
    QDir(root_.path()).mkpath(QStringLiteral("SITE1"));
    QDir(root_.path()).mkpath(QStringLiteral("program/DEFAULTS"));
    // One object serves as the progress display for both the creation and the upgrade.
    Quiet quiet;
    store::DataFolder data(folder());
    // The upgrade works on the tables that the creation makes, so it runs only when the creation
    // reports Done.
    if (store::createPackAndReindex(data, store::DataFolder(defaults()), quiet) !=
            store::CreationOutcome::Done ||
        store::upgradeStructure(data, "1.01      ", quiet) != store::UpgradeOutcome::Done) {
      // Stops the test at once instead of letting it run on a half-made database.
      throw std::runtime_error("the test database could not be made");
    }
  }

  QString folder() const { return root_.path() + QStringLiteral("/SITE1/"); }
  QString program() const { return root_.path() + QStringLiteral("/program/"); }
  QString defaults() const { return program() + QStringLiteral("DEFAULTS/"); }

  // Each call gives a separate table object owned by the caller, with its own record position; the
  // file stays open as long as that object lives.
  std::unique_ptr<engine::Table> open(const char* table) const {
    return engine::Table::open(
        store::nativePath(folder() + QString::fromLatin1(table) + QStringLiteral(".DBF")));
  }
  void addHeader(const std::string& number, const std::string& title) const {
    auto poppj = open(store::POPPJ);
    poppj->appendBlank();
    poppj->replace({{store::fields::PROJECTNO, number}, {store::fields::PROJTITLE, title}});
  }
  void setText(store::ParameterKey key, const std::string& text) const {
    // The temporary table lives until the end of this statement, so it is released as soon as the
    // text is written.
    store::SETDESCBYREF(*open(store::POPPM), key, text);
  }
  void setFlag(store::ParameterKey key, bool value) const {
    store::SETFLAGBYREF(*open(store::POPPM), key, value);
  }
  // Whether POPPM holds the key at all, whatever its value.
  bool hasKey(store::ParameterKey key) const {
    auto poppm = open(store::POPPM);
    // seek() searches the order in force, so the order must be chosen first. The search key is the
    // designator followed directly by the code.
    poppm->setOrder(store::POPPM);
    return poppm->seek(std::string(key.designator) + key.code);
  }

 private:
  struct Quiet : store::CreationProgress, store::UpgradeProgress {
    void status(const QString&) override {}
    void box(const QString&, const QString&) override {}
    void append(const QString&) override {}
  };
  // Removes the folder and everything in it when the object ends, so tables opened from it should
  // be released earlier.
  QTemporaryDir root_;
};

}  // namespace voltrell::projects::testing
