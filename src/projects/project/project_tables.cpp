/*
 * Opens the two project tables of a data folder and converts their character fields to and from
 * window text. Both directions take the code page from the mark of the table at hand, so bytes
 * made for one table are not meant for another with a different mark.
 */
#include "projects/project/project_tables.h"

#include "common/file_names.h"
#include "common/path_helpers.h"
#include "engine/codepage.h"
#include "engine/error.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::projects {

std::unique_ptr<engine::Table> openDataTable(const QString& folder, const QString& name) {
  const QString file =
      common::pathInFolder(common::withClosingSeparator(folder), name + QStringLiteral(".DBF"));
  return engine::Table::open(store::nativePath(file));
}

ProjectTables ProjectTables::open(const QString& folder) {
  ProjectTables tables;
  tables.poppj = openDataTable(folder, QString::fromLatin1(store::POPPJ));
  // If this open throws, `tables` is destroyed on the way out and releases the table already
  // opened.
  tables.poppm = openDataTable(folder, QString::fromLatin1(store::POPPM));
  return tables;
}

QString fieldText(const engine::Table& table, std::string_view field) {
  return QString::fromStdString(
      engine::toUtf8(table.text(field), engine::codePageOfMark(table.codePageMark())));
}

std::string tableBytes(const engine::Table& table, const QString& text) {
  const engine::CodePage page = engine::codePageOfMark(table.codePageMark());
  std::optional<std::string> bytes = engine::toCodePage(text.toStdString(), page);
  if (!bytes) {
    // Refusing here keeps altered text out of the table; the error carries the code page name and
    // the table's path.
    throw engine::EngineError(
        engine::ErrorKind::InvalidArgument, engine::ErrorNumber::InvalidValue,
        "Text holds a character that " + std::string(engine::codePageName(page)) + " cannot store",
        table.path().string());
  }
  return *bytes;
}

}  // namespace voltrell::projects
