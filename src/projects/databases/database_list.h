#pragma once
// The workstation's database list: the container <doclocation><dtafile>.DBC holding the table
// DTAFILES (file <dtafile>.DBF; DESC C(60), PATH C(250); tag DTAFILES on DESC, not unique).
// open() makes the list when it is missing, packs and reindexes it when the table can be had
// exclusively, and opens it shared in DTAFILES order. The table's cursor is the current entry.
// Engine failures other than the opening steps that may fail for outside reasons propagate.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/codepage.h"
#include "engine/container.h"
#include "engine/table.h"

namespace voltrell::projects {

inline constexpr char DTAFILES[] = "DTAFILES";
namespace fields {
inline constexpr char DESC[] = "DESC";
inline constexpr char PATH[] = "PATH";
}  // namespace fields
inline constexpr int kDescWidth = 60;
inline constexpr int kPathWidth = 250;
// The description of the entry the user is completing by hand.
inline const QString kPlaceholder = QStringLiteral("<NEW DATABASE>");

enum class ListFailure {
  None,
  LocationMissing,  // the document location does not exist and cannot be made
  Locked,           // the container cannot be opened
};

class DatabaseList {
 public:
  // `doclocation` ends with a separator; `stem` is the name stem of both files.
  static std::unique_ptr<DatabaseList> open(const QString& doclocation, const QString& stem,
                                            ListFailure& failure);

  engine::Table& table() { return *table_; }

  bool atEntry() const { return !table_->eof(); }
  std::uint32_t recno() const { return table_->recno(); }
  // Makes the record current again, or no entry when recno is past the end.
  void goTo(std::uint32_t recno);
  QString desc() const;  // without trailing blanks; "" when no entry is current
  QString path() const;  // without trailing blanks; "" when no entry is current

  // The text in the list's code page, or nothing when it holds a character the page lacks.
  std::optional<std::string> toListText(QStringView text) const;
  // Whether a path can be stored whole in PATH.
  bool canStorePath(QStringView path) const;

  // Leading-part look-up in DTAFILES order; found: that entry is current, else none is.
  bool seekLeading(QStringView text);
  // Look-up of the whole description (padded to 60); same outcome as seekLeading.
  bool seekDescription(QStringView desc);
  // Whether an entry has the whole description; the current entry stays current.
  bool hasDescription(QStringView desc);
  // Whether an entry's PATH begins with `path`; the current entry stays current.
  bool hasPathStartingWith(QStringView path);

  // Appends an entry, which becomes current. Text the code page cannot hold throws.
  void append(QStringView desc, QStringView path);
  // Store into the current entry.
  void store(QStringView desc, QStringView path);
  void storePath(QStringView path);
  // Marks the current entry deleted; the previous entry in DTAFILES order becomes
  // current, or the first one when it was the first.
  void deleteCurrent();

 private:
  DatabaseList(std::unique_ptr<engine::Container> container, std::unique_ptr<engine::Table> table);
  std::string listText(QStringView text, int width, const char* what) const;
  QString fieldText(const char* field) const;

  std::unique_ptr<engine::Container> container_;
  std::unique_ptr<engine::Table> table_;
  engine::CodePage codePage_;
};

}  // namespace voltrell::projects
