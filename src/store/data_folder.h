#pragma once
// Small conversions between the program's QString paths and texts and the engine's
// std::filesystem paths and code-page strings, and the clean-up that ends a maintenance job.

#include <QFile>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_names.h"

namespace voltrell::store {

inline std::filesystem::path nativePath(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  return std::filesystem::path(std::string(encoded.constData(), encoded.size()));
}

// Text without leading and trailing blanks, as the tables' padded fields are compared.
inline std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Deletes the backups and working copies that table creation and the structure upgrade leave
// in a data folder (*.TB*, *.BAK, *.ZIP); run once the container is closed.
inline void deleteLeftovers(const QString& folder) {
  common::deleteMatching(
      folder, {QStringLiteral("*.TB*"), QStringLiteral("*.BAK"), QStringLiteral("*.ZIP")});
}

}  // namespace voltrell::store
