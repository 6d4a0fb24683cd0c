/*
 * Wraps a table cursor so that look-ups, edits and moves all work on one current entry. Text
 * passes through the list's code page in both directions: reading strips the padding blanks, and
 * writing refuses what does not fit. The end-of-file position stands for "no entry", and record
 * number 0 asks for it. Look-ups that must not disturb the user remember the record number and go
 * back to it.
 */
#include "projects/databases/database_list.h"

#include "engine/error.h"

namespace voltrell::projects {

using engine::Table;

// The code page is read through the member table_, because the parameter has already been moved
// from; table_ must therefore stay declared before codePage_.
DatabaseList::DatabaseList(std::unique_ptr<engine::Container> container,
                           std::unique_ptr<Table> table)
    : container_(std::move(container)),
      table_(std::move(table)),
      codePage_(engine::codePageOfMark(table_->codePageMark())) {}

void DatabaseList::goTo(std::uint32_t recno) {
  if (recno >= 1 && recno <= table_->recordCount()) {
    table_->go(recno);
    return;
  }
  // Stepping past the last entry reaches the end of file. An empty table is already there, so it
  // is not skipped again.
  table_->goBottom();
  if (!table_->eof()) table_->skip();
}

QString DatabaseList::fieldText(const char* field) const {
  if (table_->eof()) return {};
  std::string text = table_->text(field);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return QString::fromStdString(engine::toUtf8(text, codePage_));
}

QString DatabaseList::desc() const { return fieldText(fields::DESC); }
QString DatabaseList::path() const { return fieldText(fields::PATH); }

std::optional<std::string> DatabaseList::toListText(QStringView text) const {
  return engine::toCodePage(text.toUtf8().toStdString(), codePage_);
}

bool DatabaseList::canStorePath(QStringView path) const {
  const auto text = toListText(path);
  // The width is compared with the converted bytes, not with the number of QString characters.
  return text && text->size() <= static_cast<std::size_t>(kPathWidth);
}

std::string DatabaseList::listText(QStringView text, int width, const char* what) const {
  std::optional<std::string> stored = toListText(text);
  if (!stored || stored->size() > static_cast<std::size_t>(width)) {
    throw engine::EngineError(engine::ErrorKind::InvalidArgument, engine::ErrorNumber::InvalidValue,
                              std::string("The ") + what + " does not fit the database list",
                              text.toUtf8().toStdString());
  }
  return *stored;
}

bool DatabaseList::seekLeading(QStringView text) {
  const std::optional<std::string> key = toListText(text.left(kDescWidth));
  // A key the page cannot hold cannot match an entry, so the cursor is put where a failed look-up
  // leaves it.
  if (!key) {
    goTo(0);
    return false;
  }
  return table_->seek(*key);
}

bool DatabaseList::seekDescription(QStringView desc) {
  const std::optional<std::string> key = toListText(desc.left(kDescWidth));
  if (!key) {
    goTo(0);
    return false;
  }
  std::string padded = *key;
  // Padding turns the leading-part look-up into a whole one: "Main" followed by 56 blanks no
  // longer finds "Main archive".
  padded.resize(kDescWidth, ' ');
  return table_->seek(padded);
}

bool DatabaseList::hasDescription(QStringView desc) {
  const std::uint32_t current = atEntry() ? recno() : 0;
  const bool found = seekDescription(desc);
  goTo(current);
  return found;
}

// Compares case-sensitively and reads the entries one by one, since the tag covers only DESC. An
// empty path matches the first entry.
bool DatabaseList::hasPathStartingWith(QStringView path) {
  const std::optional<std::string> wanted = toListText(path);
  if (!wanted) return false;
  const std::uint32_t current = atEntry() ? recno() : 0;
  bool found = false;
  // The loop skips once more after a match, so the cursor is not on the matching entry when it
  // ends.
  for (table_->goTop(); !table_->eof() && !found; table_->skip()) {
    found = table_->text(fields::PATH).starts_with(*wanted);
  }
  goTo(current);
  return found;
}

void DatabaseList::append(QStringView desc, QStringView path) {
  // Both texts are converted before the table is touched, so a text that does not fit throws
  // without leaving a half-filled entry.
  const std::string descText = listText(desc, kDescWidth, "description");
  const std::string pathText = listText(path, kPathWidth, "path");
  table_->append({{fields::DESC, descText}, {fields::PATH, pathText}});
}

void DatabaseList::store(QStringView desc, QStringView path) {
  table_->replace({{fields::DESC, listText(desc, kDescWidth, "description")},
                   {fields::PATH, listText(path, kPathWidth, "path")}});
}

void DatabaseList::storePath(QStringView path) {
  table_->replace(fields::PATH, listText(path, kPathWidth, "path"));
}

void DatabaseList::deleteCurrent() {
  // The neighbour is looked up before the deletion, while the current entry still has its place in
  // the order. Record numbers do not follow that order: if record 5 comes before record 2,
  // deleting 2 makes 5 current. A value of 0 means there was no earlier entry.
  const std::uint32_t deleted = recno();
  table_->skip(-1);
  const std::uint32_t previous = table_->bof() ? 0 : recno();
  table_->go(deleted);
  table_->deleteRecord();
  if (previous != 0) {
    table_->go(previous);
  } else {
    table_->goTop();
  }
}

}  // namespace voltrell::projects
