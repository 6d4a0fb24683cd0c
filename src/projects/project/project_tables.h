#pragma once
// The two tables of a database's project, POPPJ (the header) and POPPM (the settings),
// opened shared from a data folder and closed when the holder goes; and the conversion of
// their character fields between the table's code page and the windows' text.

#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "engine/table.h"

namespace voltrell::projects {

struct ProjectTables {
  std::unique_ptr<engine::Table> poppj;
  std::unique_ptr<engine::Table> poppm;

  // `folder` is the data folder; file names are matched without regard to case.
  static ProjectTables open(const QString& folder);
};

// Opens one table of the data folder shared.
std::unique_ptr<engine::Table> openDataTable(const QString& folder, const QString& name);

// A character field of the current record as text (blanks kept).
QString fieldText(const engine::Table& table, std::string_view field);
// Text in the table's code page; throws EngineError (InvalidValue) for a character the page
// cannot hold.
std::string tableBytes(const engine::Table& table, const QString& text);

}  // namespace voltrell::projects
