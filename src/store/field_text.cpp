/*
 * Converts through UTF-8 in both directions, with the code page taken from the mark in the table
 * itself, so the same text can yield different bytes for different tables.
 */
#include "store/field_text.h"

#include <optional>

#include "engine/codepage.h"
#include "engine/error.h"

namespace voltrell::store {

QString fieldText(const engine::Table& table, std::string_view field) {
  return QString::fromStdString(
      engine::toUtf8(table.text(field), engine::codePageOfMark(table.codePageMark())));
}

std::string tableBytes(const engine::Table& table, const QString& text) {
  const engine::CodePage page = engine::codePageOfMark(table.codePageMark());
  std::optional<std::string> bytes = engine::toCodePage(text.toStdString(), page);
  // Throwing here keeps altered text from silently reaching a field or a search key.
  if (!bytes) {
    throw engine::EngineError(
        engine::ErrorKind::InvalidArgument, engine::ErrorNumber::InvalidValue,
        "Text holds a character that " + std::string(engine::codePageName(page)) + " cannot store",
        table.path().string());
  }
  return *bytes;
}

}  // namespace voltrell::store
