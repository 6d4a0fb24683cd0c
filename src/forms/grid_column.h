#pragma once
// A column of a grid over an engine table: its header, the field shown (or the text made for
// it) and the text and header data the grid's model hands to the view.

#include <QString>
#include <QVariant>
#include <functional>

#include "engine/codepage.h"
#include "engine/table.h"

namespace voltrell::forms {

struct GridColumn {
  QString header;
  QString field;
  bool boldHeader = false;
  // Text of the column for the current record; empty: the field shown by its type.
  std::function<QString(engine::Table&)> text;
};

// The text of a column for the table's current record.
QString gridColumnText(engine::Table& table, const GridColumn& column, engine::CodePage page);
// The header's data for a role: bold per column, blue when highlighted (the active order).
QVariant gridHeaderData(const GridColumn& column, bool highlighted, int role);

}  // namespace voltrell::forms
